//! Word generators for the tests: a seeded one for reproducible random elements, a scripted one
//! that yields chosen words and counts them, and one that fails.

use core::convert::Infallible;
use core::fmt;

use zelvor::rand_core::TryRng;

/// SplitMix64: a small, fast, seeded generator; the same seed gives the same words.
#[derive(Clone, Debug)]
pub struct SplitMix64(u64);

impl SplitMix64 {
    /// A generator starting from `seed`.
    pub fn new(seed: u64) -> Self {
        SplitMix64(seed)
    }

    /// The next word.
    pub fn next_word(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        z ^ (z >> 31)
    }
}

impl TryRng for SplitMix64 {
    type Error = Infallible;

    fn try_next_u32(&mut self) -> Result<u32, Infallible> {
        Ok((self.next_word() >> 32) as u32)
    }

    fn try_next_u64(&mut self) -> Result<u64, Infallible> {
        Ok(self.next_word())
    }

    fn try_fill_bytes(&mut self, dst: &mut [u8]) -> Result<(), Infallible> {
        for chunk in dst.chunks_mut(8) {
            let word = self.next_word().to_le_bytes();
            chunk.copy_from_slice(&word[..chunk.len()]);
        }
        Ok(())
    }
}

/// The error of [`Scripted`] once its words run out.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Exhausted {
    /// How many words had been handed out before the failing call.
    pub after: usize,
}

impl fmt::Display for Exhausted {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "no more words after {}", self.after)
    }
}

impl core::error::Error for Exhausted {}

/// Yields the given words in order, then fails with [`Exhausted`]; counts the words taken.
#[derive(Clone, Debug)]
pub struct Scripted {
    words: Vec<u64>,
    taken: usize,
}

impl Scripted {
    /// A generator that yields `words` and then fails.
    pub fn new(words: Vec<u64>) -> Self {
        Scripted { words, taken: 0 }
    }

    /// How many words have been handed out.
    pub fn taken(&self) -> usize {
        self.taken
    }
}

impl TryRng for Scripted {
    type Error = Exhausted;

    fn try_next_u32(&mut self) -> Result<u32, Exhausted> {
        self.try_next_u64().map(|w| w as u32)
    }

    fn try_next_u64(&mut self) -> Result<u64, Exhausted> {
        let word = *self
            .words
            .get(self.taken)
            .ok_or(Exhausted { after: self.taken })?;
        self.taken += 1;
        Ok(word)
    }

    fn try_fill_bytes(&mut self, dst: &mut [u8]) -> Result<(), Exhausted> {
        for chunk in dst.chunks_mut(8) {
            let word = self.try_next_u64()?.to_le_bytes();
            chunk.copy_from_slice(&word[..chunk.len()]);
        }
        Ok(())
    }
}
