use zelvor::PrimeField;

#[derive(PrimeField)]
enum Fp {
    A,
}

fn main() {}
