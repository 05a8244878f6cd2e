//! Runs the compilers: one on the job slot this script holds, one more for each token cargo's
//! jobserver grants.

use std::fs::File;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};

use super::jobs;

/// One compiler to run.
pub struct Job {
    pub command: Command,
    pub source: PathBuf,
    /// Where the compiler's messages go.
    pub log: PathBuf,
}

/// A job that failed, and what its compiler said.
pub struct Failure {
    pub source: PathBuf,
    pub status: String,
    pub log: PathBuf,
}

/// Runs every job, in order, never more at once than the jobserver allows. Each compiler writes
/// to a file of its own: nothing is piped, so no child can block on a full pipe, and the caller
/// decides what to show.
pub fn run_all(jobs: &jobs::Jobs, order: Vec<Job>) -> Vec<Failure> {
    let mut running: Vec<Running> = Vec::new();
    let mut failed = Vec::new();
    let mut pending = order.into_iter().peekable();
    loop {
        while pending.peek().is_some() {
            let token = if running.is_empty() {
                None
            } else {
                match jobs.try_acquire() {
                    Some(token) => Some(token),
                    // None free now: wait for one, or for a compiler to finish.
                    None => break,
                }
            };
            let mut job = pending.next().expect("a pending job");
            let log = File::create(&job.log)
                .unwrap_or_else(|e| panic!("cannot write {}: {e}", job.log.display()));
            let err = log.try_clone().expect("a second handle on the log");
            job.command
                .stdin(Stdio::null())
                .stdout(Stdio::from(log))
                .stderr(Stdio::from(err));
            let child = job
                .command
                .spawn()
                .unwrap_or_else(|e| cannot_run(&job.command, &e));
            running.push(Running {
                child,
                job,
                _token: token,
            });
        }
        // While compilers run, one token for each job still waiting; none once all started.
        jobs.want(pending.len());
        if running.is_empty() {
            break;
        }
        let mut finished = false;
        let mut i = 0;
        while i < running.len() {
            match running[i]
                .child
                .try_wait()
                .expect("wait for the C++ compiler")
            {
                Some(status) => {
                    let done = running.swap_remove(i);
                    if !status.success() {
                        failed.push(Failure {
                            source: done.job.source.clone(),
                            status: status.to_string(),
                            log: done.job.log.clone(),
                        });
                    }
                    finished = true;
                }
                None => i += 1,
            }
        }
        if !finished {
            jobs.wait(std::time::Duration::from_millis(2));
        }
    }
    failed
}

/// A running compiler and the token it runs on (None: the slot this script holds).
struct Running {
    child: Child,
    job: Job,
    _token: Option<jobs::Token>,
}

impl Drop for Running {
    /// On a panic with compilers still running, each ends before its token goes back.
    fn drop(&mut self) {
        if let Ok(None) = self.child.try_wait() {
            let _ = self.child.kill();
            let _ = self.child.wait();
        }
    }
}

fn cannot_run(cmd: &Command, e: &std::io::Error) -> ! {
    if e.kind() == std::io::ErrorKind::NotFound {
        panic!(
            "{} ({:?} not found)",
            super::toolchain::NO_COMPILER,
            cmd.get_program()
        );
    }
    panic!("cannot run the C++ compiler {cmd:?}: {e}");
}

/// What a failed compiler wrote, for the build log.
pub fn print_log(log: &Path) {
    if let Ok(text) = std::fs::read_to_string(log) {
        eprint!("{text}");
    }
}
