//! Hosts other than Unix take cargo's jobserver through the `jobserver` crate, which speaks to
//! Windows' jobserver semaphore.

pub struct Jobs(jobserver::Client);

pub struct Token(#[allow(dead_code)] jobserver::Acquired);

impl Jobs {
    pub fn from_env() -> Jobs {
        // SAFETY: called first in `main`, before this process opens any handle of its own, so
        // the jobserver named in the environment is the one cargo passed down.
        if let Some(client) = unsafe { jobserver::Client::from_env() } {
            return Jobs(client);
        }
        let jobs = std::env::var("NUM_JOBS")
            .ok()
            .and_then(|n| n.parse::<usize>().ok())
            .unwrap_or(1)
            .max(1);
        Jobs(jobserver::Client::new(jobs).expect("create a jobserver"))
    }

    pub fn want(&self, _n: usize) {}

    pub fn try_acquire(&self) -> Option<Token> {
        self.0.try_acquire().ok().flatten().map(Token)
    }

    pub fn wait(&self, timeout: std::time::Duration) {
        std::thread::sleep(timeout);
    }
}
