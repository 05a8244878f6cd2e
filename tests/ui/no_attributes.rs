use zelvor::PrimeField;

#[derive(PrimeField)]
struct Fp([u64; 1]);

fn main() {}
