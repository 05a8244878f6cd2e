// The limit of tests/ui/pass/shadowed_prelude.rs: the main derive's items write prelude names
// bare, so in a module with its own `Ok` the main derive's `Ok(())` calls that `Ok`. The
// companion beside it adds no error.
#[allow(dead_code)]
struct Ok;

#[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
#[PrimeFieldModulus = "97"]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
struct F97([u64; 1]);

fn main() {}
