//! Five fields, each in a module of its own (a derive emits module-level constants).
pub mod curve25519;
pub mod fq;
pub mod fr;
pub mod goldilocks;
pub mod secp256k1;
