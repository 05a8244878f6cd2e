// The companion alone: one error, at the marker it implements, whatever it would emit besides.
use zelvor::PrimeFieldExtras;

#[derive(PrimeFieldExtras)]
#[PrimeFieldModulus = "97"]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
struct F97([u64; 1]);

fn main() {
    let _ = F97::from_decimal("3");
}
