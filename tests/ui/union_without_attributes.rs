use zelvor::PrimeField;

#[derive(PrimeField)]
union Fp {
    a: u64,
}

fn main() {}
