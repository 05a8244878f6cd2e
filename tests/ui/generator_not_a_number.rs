use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldGenerator = "three"]
struct Fp([u64; 1]);

fn main() {}
