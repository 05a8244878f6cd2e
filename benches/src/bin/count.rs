//! Calls every function of `zelvor_benches::probe` on random inputs, for
//! `valgrind --tool=callgrind --toggle-collect='probe_*' --toggle-collect='run_*'`
//! (`scripts/bench`): prints each function's name and number of calls, one per line, so that
//! the instructions callgrind counts in each can be divided by its calls.

fn main() {
    for (name, calls) in zelvor_benches::probe::call_all(256, 16) {
        println!("{name} {calls}");
    }
}
