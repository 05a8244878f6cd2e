//! The `PrimeField` derive. Placeholder until the shim lands.
