//! Generic algorithms over the field traits.
//!
//! One file per topic; every item is re-exported here, so its path is `zelvor::helpers::…`
//! whichever file holds it.

mod bits;
mod invert;
mod order;
mod reduce;
mod sqrt;
mod squares;

pub use bits::{le_bits, LeBits};
pub use invert::{batch_invert, batch_invert_array};
pub(crate) use order::repr_order;
pub use order::Endianness;
pub use reduce::{from_be_bytes_mod_order, from_bytes_mod_order, from_le_bytes_mod_order};
pub use sqrt::sqrt_ratio_generic;
pub use squares::{is_square, legendre};
