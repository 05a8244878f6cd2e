//! How the table methods of [`helpers`](crate::helpers) read a table entry and find an element
//! in a table without a branch or an address that depends on the values: through the field's
//! traits for any field, or on the limbs with word masks for a derived one.

use subtle::{ConditionallySelectable, ConstantTimeEq};

use crate::Field;

/// Branch-free table reads for elements of `F`.
pub trait Select<F> {
    /// `table[index]`, reading every entry; `index` may be secret and below `T`.
    fn select<const T: usize>(&self, table: &[F; T], index: u64) -> F;

    /// The index of the entry of `table` equal to `x`, 0 when there is none; every entry is
    /// compared.
    fn position<const T: usize>(&self, table: &[F; T], x: &F) -> u64;
}

/// [`Select`] through [`ConditionallySelectable`] and [`ConstantTimeEq`], for any field.
#[derive(Clone, Copy, Debug, Default)]
pub struct ViaTraits;

impl<F: Field> Select<F> for ViaTraits {
    #[inline]
    fn select<const T: usize>(&self, table: &[F; T], index: u64) -> F {
        let mut out = table[0];
        for (i, entry) in table.iter().enumerate().skip(1) {
            out.conditional_assign(entry, (i as u64).ct_eq(&index));
        }
        out
    }

    #[inline]
    fn position<const T: usize>(&self, table: &[F; T], x: &F) -> u64 {
        let mut position = 0u64;
        for (i, entry) in table.iter().enumerate() {
            position.conditional_assign(&(i as u64), x.ct_eq(entry));
        }
        position
    }
}

/// [`Select`] on an element's N limbs, which `limbs` reads and `from_limbs` makes an element
/// of again: one mask per entry, from word arithmetic, for fields whose elements are their
/// limbs and whose limbs are canonical (equal elements, equal limbs).
#[derive(Clone, Copy, Debug)]
pub struct Limbs<G, H, const N: usize> {
    limbs: G,
    from_limbs: H,
}

impl<G, H, const N: usize> Limbs<G, H, N> {
    /// The selection through `limbs` and `from_limbs`.
    pub fn new<F>(limbs: G, from_limbs: H) -> Self
    where
        G: Fn(&F) -> &[u64; N],
        H: Fn([u64; N]) -> F,
    {
        Limbs { limbs, from_limbs }
    }
}

/// All ones when `x` is 0, else 0, behind an optimisation barrier: seeing a mask of a
/// comparison, LLVM turns `l & mask` into a conditional move or a branch on the comparison.
#[inline(always)]
fn zero_mask(x: u64) -> u64 {
    let mask = ((x | x.wrapping_neg()) >> 63).wrapping_sub(1);
    #[cfg(any(target_arch = "x86_64", target_arch = "aarch64"))]
    {
        let mut mask = mask;
        // SAFETY: an empty instruction sequence that only claims to change the register
        // holding `mask`; it touches no memory, no stack and no flags.
        unsafe {
            core::arch::asm!("/* {0} */", inout(reg) mask, options(pure, nomem, nostack, preserves_flags));
        }
        mask
    }
    #[cfg(not(any(target_arch = "x86_64", target_arch = "aarch64")))]
    {
        core::hint::black_box(mask)
    }
}

impl<F, G, H, const N: usize> Select<F> for Limbs<G, H, N>
where
    G: Fn(&F) -> &[u64; N],
    H: Fn([u64; N]) -> F,
{
    #[inline]
    fn select<const T: usize>(&self, table: &[F; T], index: u64) -> F {
        let mut out = [0u64; N];
        for (i, entry) in table.iter().enumerate() {
            let mask = zero_mask(i as u64 ^ index);
            for (o, l) in out.iter_mut().zip((self.limbs)(entry)) {
                *o |= l & mask;
            }
        }
        (self.from_limbs)(out)
    }

    #[inline]
    fn position<const T: usize>(&self, table: &[F; T], x: &F) -> u64 {
        let x = (self.limbs)(x);
        let mut position = 0u64;
        for (i, entry) in table.iter().enumerate() {
            let mut diff = 0u64;
            for (a, b) in x.iter().zip((self.limbs)(entry)) {
                diff |= a ^ b;
            }
            position |= i as u64 & zero_mask(diff);
        }
        position
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn limbs_select_and_find_every_entry() {
        let table: [[u64; 3]; 8] = core::array::from_fn(|i| [i as u64, u64::MAX - i as u64, 7]);
        let limbs = Limbs::new(|x: &[u64; 3]| x, |l: [u64; 3]| l);
        for (i, entry) in table.iter().enumerate() {
            assert_eq!(limbs.select(&table, i as u64), *entry);
            assert_eq!(limbs.position(&table, entry), i as u64);
        }
        assert_eq!(limbs.position(&table, &[1, 2, 3]), 0);
    }
}
