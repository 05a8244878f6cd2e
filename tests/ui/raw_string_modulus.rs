use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = r"7"]
#[PrimeFieldGenerator = r#"3"#]
#[PrimeFieldReprEndianness = "little"]
struct Fp([u64; 2]);

fn main() {}
