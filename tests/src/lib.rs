//! Fields derived for the tests.
