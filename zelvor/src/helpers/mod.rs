//! Generic algorithms over the field traits.
//!
//! One file per topic; every item is re-exported here, so its path is `zelvor::helpers::…`
//! whichever file holds it.

mod bits;
mod invert;
mod order;
mod power;
mod reduce;
mod roots;
mod sqrt;
mod squares;

pub use bits::{le_bits, LeBits};
pub use invert::{batch_invert, batch_invert_array};
pub(crate) use order::repr_order;
pub use order::Endianness;
pub use power::{pow_fixed_window, pow_fixed_window_with, pow_sliding_window_vartime};
pub use reduce::{from_be_bytes_mod_order, from_bytes_mod_order, from_le_bytes_mod_order};
pub use roots::{
    sqrt_3_mod_4, sqrt_atkin, sqrt_ratio_3_mod_4, sqrt_ratio_5_mod_8, sqrt_ratio_tables,
    sqrt_ratio_tables_with, sqrt_tables, sqrt_tables_with, SqrtTables, MAX_SQRT_DIGITS,
};
pub use sqrt::sqrt_ratio_generic;
pub use squares::{is_square, legendre};
