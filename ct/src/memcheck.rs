//! Memcheck client requests, issued the way `<valgrind/memcheck.h>` issues them on x86_64.
//!
//! A client request is a no-op sequence of rotations that valgrind's JIT recognises: `rax`
//! points at six words (the request code and five arguments) and the reply comes back in
//! `rdx`. On real hardware the four rotations of `rdi` add up to 128 bits and leave it as it
//! was, `xchg rbx, rbx` changes nothing, and `rdx` keeps the default reply, so a binary run
//! without valgrind reads 0 from `running_on_valgrind` and every marking is a no-op.

use core::sync::atomic::{AtomicBool, Ordering};

/// Code of the core's "am I running on valgrind" request.
const RUNNING_ON_VALGRIND: u64 = 0x1001;
/// Memcheck's requests are numbered from `('M' << 24) | ('C' << 16)`.
const MEMCHECK_BASE: u64 = ((b'M' as u64) << 24) | ((b'C' as u64) << 16);
const MAKE_MEM_UNDEFINED: u64 = MEMCHECK_BASE + 1;
const MAKE_MEM_DEFINED: u64 = MEMCHECK_BASE + 2;

#[cfg(target_arch = "x86_64")]
fn client_request(default: u64, args: [u64; 6]) -> u64 {
    let reply: u64;
    // SAFETY: the sequence only rotates `rdi` back to its value and exchanges `rbx` with
    // itself; valgrind reads the six words behind `rax` and writes nothing but `rdx`.
    // Memory is not declared untouched, so the compiler reloads anything the request
    // changed the shadow state of, rather than keeping a copy in a register from before.
    unsafe {
        core::arch::asm!(
            "rol rdi, 3",
            "rol rdi, 13",
            "rol rdi, 61",
            "rol rdi, 51",
            "xchg rbx, rbx",
            in("rax") args.as_ptr(),
            inout("rdx") default => reply,
            options(nostack),
        );
    }
    reply
}

#[cfg(not(target_arch = "x86_64"))]
fn client_request(default: u64, _args: [u64; 6]) -> u64 {
    default
}

/// Whether the process runs under valgrind (the reply is the nesting depth).
pub fn running_on_valgrind() -> bool {
    client_request(0, [RUNNING_ON_VALGRIND, 0, 0, 0, 0, 0]) != 0
}

fn bytes_of<T>(value: &mut T) -> [u64; 2] {
    [
        value as *mut T as usize as u64,
        core::mem::size_of::<T>() as u64,
    ]
}

/// Marks every byte of `value` as undefined: from here on memcheck reports each conditional
/// jump and each memory address that depends on it.
pub fn mark_secret<T>(value: &mut T) {
    if WARMING.load(Ordering::Relaxed) {
        return;
    }
    let [addr, len] = bytes_of(value);
    client_request(0, [MAKE_MEM_UNDEFINED, addr, len, 0, 0, 0]);
}

/// While set, [`mark_secret`] marks nothing: the harness runs each operation once on defined
/// data before it forks the measured runs, so that valgrind translates the code once, in the
/// parent, and every child inherits the translations instead of making them again.
pub static WARMING: AtomicBool = AtomicBool::new(false);

/// Marks every byte of `value` as defined again, so that printing or comparing a result
/// is not counted against the operation that produced it.
pub fn declassify<T>(value: &mut T) {
    let [addr, len] = bytes_of(value);
    client_request(0, [MAKE_MEM_DEFINED, addr, len, 0, 0, 0]);
}

#[cfg(test)]
mod tests {
    use super::*;

    // The test binary runs outside valgrind: every request must leave values as they were.
    #[test]
    fn requests_are_no_ops_outside_valgrind() {
        assert!(!running_on_valgrind());
        let mut limbs = [0x0123_4567_89ab_cdefu64, u64::MAX, 0, 42];
        let before = limbs;
        mark_secret(&mut limbs);
        assert_eq!(limbs, before);
        declassify(&mut limbs);
        assert_eq!(limbs, before);
    }
}
