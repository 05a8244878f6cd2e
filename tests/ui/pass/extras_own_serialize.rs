// zelvor's serde feature is on in this build (another crate of it asked), but the struct does
// not ask for serde: its own Serialize is the only one.
use zelvor::{PrimeField, PrimeFieldExtras};

#[derive(PrimeField, PrimeFieldExtras)]
#[PrimeFieldModulus = "97"]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
struct F97([u64; 1]);

impl serde::Serialize for F97 {
    fn serialize<S: serde::Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_u8(self.to_repr().0[0])
    }
}

fn main() {
    assert_eq!(serde_json::to_string(&F97::from(96u8)).unwrap(), "96");
}
