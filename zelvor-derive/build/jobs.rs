//! The build script's client of a make-style jobserver (cargo's, or make's when cargo runs
//! under make), written with the standard library alone: a `jobserver` crate would need `libc`,
//! and both would have to be built before this script could start.
//!
//! The jobserver is a pipe or named fifo holding one byte per free job slot. This process
//! always holds one slot without a byte (the one cargo started it on); each further compiler
//! runs on a byte read from the pipe, and that same byte is written back when the compiler has
//! finished. Without `poll` or non-blocking descriptors, a helper thread does the reading, and
//! only while the compile loop wants more tokens, so the loop itself never blocks on the pipe
//! and a finished compiler's slot is never held idle.

use std::fs::File;
use std::io::{self, Read, Write};
use std::mem::ManuallyDrop;
use std::os::unix::fs::FileTypeExt;
use std::os::unix::io::{FromRawFd, RawFd};
use std::sync::{Arc, Condvar, Mutex, MutexGuard};
use std::thread::JoinHandle;
use std::time::Duration;

/// How long the helper waits before reading again from a pipe left non-blocking by its owner.
const RETRY: Duration = Duration::from_millis(5);

/// The job slots this script may use beyond the one it holds.
pub struct Jobs {
    shared: Arc<Shared>,
    helper: Option<JoinHandle<()>>,
}

/// One job slot beyond the implicit one: returned (to the pipe, or to the local pool) when
/// dropped, whatever way its compiler ended.
pub struct Token {
    shared: Arc<Shared>,
    byte: u8,
}

struct Shared {
    /// None: a local pool of tokens (no jobserver, or one that cannot be used).
    pipe: Option<Pipe>,
    state: Mutex<State>,
    /// Signalled when a token is ready, when more are wanted, and on close.
    changed: Condvar,
}

enum Pipe {
    /// Descriptors inherited from cargo or make. They are the parent's: never closed here.
    Inherited {
        read: ManuallyDrop<File>,
        write: ManuallyDrop<File>,
    },
    /// A named fifo this process opened for reading and writing.
    Fifo(File),
}

struct State {
    /// Tokens read and not yet handed out (with no pipe: the free local tokens).
    ready: Vec<u8>,
    /// How many tokens the compile loop could use now; the helper reads while `ready` is
    /// shorter.
    wanted: usize,
    /// The helper is in (or about to enter) a read of the pipe.
    reading: bool,
    /// Shutting down: the helper must stop reading.
    closed: bool,
    /// On close, a byte was written for the implicit slot to end the helper's blocked read;
    /// the byte the helper then reads is that slot coming back, and is kept.
    lent: bool,
    /// The last byte seen on the pipe, the one to lend.
    last: u8,
}

impl Jobs {
    /// The jobserver named in `CARGO_MAKEFLAGS` (or `MAKEFLAGS`, `MFLAGS`). Without one, as
    /// when run outside cargo, `NUM_JOBS` local slots. A jobserver that is named but cannot be
    /// used (descriptors not passed down, a fifo that does not open) leaves one compiler.
    ///
    /// Call this before the process opens files of its own: inherited descriptors are
    /// checked by number.
    pub fn from_env() -> Jobs {
        let flags = ["CARGO_MAKEFLAGS", "MAKEFLAGS", "MFLAGS"]
            .iter()
            .find_map(std::env::var_os);
        let num_jobs = std::env::var("NUM_JOBS")
            .ok()
            .and_then(|n| n.parse::<usize>().ok())
            .unwrap_or(1);
        Jobs::from_flags(
            flags.as_deref().map(|f| f.to_string_lossy()).as_deref(),
            num_jobs,
        )
    }

    /// The jobserver of make's `flags`, or `num_jobs` local slots without one.
    pub fn from_flags(flags: Option<&str>, num_jobs: usize) -> Jobs {
        match flags.and_then(auth) {
            None => Jobs::local(num_jobs),
            Some(auth) => match open(auth) {
                Some(pipe) => Jobs::with_pipe(pipe),
                None => {
                    eprintln!(
                        "jobserver `{auth}` is not usable here: compiling one file at a time"
                    );
                    Jobs::local(1)
                }
            },
        }
    }

    /// `jobs` slots in all, counting the implicit one.
    pub fn local(jobs: usize) -> Jobs {
        let state = State::new(vec![b'+'; jobs.max(1) - 1]);
        let shared = Arc::new(Shared {
            pipe: None,
            state: Mutex::new(state),
            changed: Condvar::new(),
        });
        Jobs {
            shared,
            helper: None,
        }
    }

    fn with_pipe(pipe: Pipe) -> Jobs {
        let shared = Arc::new(Shared {
            pipe: Some(pipe),
            state: Mutex::new(State::new(Vec::new())),
            changed: Condvar::new(),
        });
        let helper = {
            let shared = Arc::clone(&shared);
            std::thread::spawn(move || shared.read_tokens())
        };
        Jobs {
            shared,
            helper: Some(helper),
        }
    }

    /// Asks for `n` tokens in all (ready ones included); with fewer wanted than are ready,
    /// the extra ones go back to the jobserver.
    pub fn want(&self, n: usize) {
        let mut state = self.shared.lock();
        state.wanted = n;
        if self.shared.pipe.is_some() {
            while state.ready.len() > n {
                let byte = state.ready.pop().expect("a ready token");
                self.shared.release(&mut state, byte);
            }
        }
        self.shared.changed.notify_all();
    }

    /// A token, if one is ready now.
    pub fn try_acquire(&self) -> Option<Token> {
        let byte = self.shared.lock().ready.pop()?;
        Some(Token {
            shared: Arc::clone(&self.shared),
            byte,
        })
    }

    /// Waits until a wanted token is ready, or for at most `timeout`.
    pub fn wait(&self, timeout: Duration) {
        let state = self.shared.lock();
        if state.ready.is_empty() || state.wanted == 0 {
            let _ = self.shared.changed.wait_timeout(state, timeout);
        }
    }
}

impl Drop for Jobs {
    /// Returns the ready tokens and stops the helper. A helper blocked in a read cannot be
    /// interrupted, and left reading it might take a byte just as the process exits: this
    /// process lends its own slot instead (it runs nothing while it waits) and waits for the
    /// helper to read a byte back.
    fn drop(&mut self) {
        let Some(helper) = self.helper.take() else {
            return;
        };
        let mut state = self.shared.lock();
        state.closed = true;
        state.wanted = 0;
        while let Some(byte) = state.ready.pop() {
            self.shared.release(&mut state, byte);
        }
        let mut join = true;
        if state.reading {
            let byte = state.last;
            match self.shared.write(byte) {
                Ok(()) => state.lent = true,
                // The read cannot be ended: leave the helper be rather than wait forever.
                Err(_) => join = false,
            }
        }
        self.shared.changed.notify_all();
        drop(state);
        if join {
            let _ = helper.join();
        }
    }
}

impl Drop for Token {
    fn drop(&mut self) {
        let mut state = self.shared.lock();
        self.shared.release(&mut state, self.byte);
    }
}

impl State {
    fn new(ready: Vec<u8>) -> State {
        State {
            ready,
            wanted: 0,
            reading: false,
            closed: false,
            lent: false,
            last: b'+',
        }
    }
}

impl Shared {
    fn lock(&self) -> MutexGuard<'_, State> {
        // The state stays consistent under every panic: each change is one assignment.
        self.state.lock().unwrap_or_else(|e| e.into_inner())
    }

    /// Gives a token back: to the pipe, or to the local pool.
    fn release(&self, state: &mut State, byte: u8) {
        if self.pipe.is_none() {
            state.ready.push(byte);
            self.changed.notify_all();
        } else if let Err(e) = self.write(byte) {
            eprintln!("cannot return a token to the jobserver: {e}");
        }
    }

    fn write(&self, byte: u8) -> io::Result<()> {
        let mut file = match self.pipe.as_ref().expect("a jobserver pipe") {
            Pipe::Inherited { write, .. } => &**write,
            Pipe::Fifo(file) => file,
        };
        loop {
            match file.write(&[byte]) {
                Ok(1) => return Ok(()),
                Ok(_) => return Err(io::ErrorKind::WriteZero.into()),
                Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                // A pipe with room for thousands of tokens is full only for a moment.
                Err(e) if e.kind() == io::ErrorKind::WouldBlock => std::thread::sleep(RETRY),
                Err(e) => return Err(e),
            }
        }
    }

    /// One byte from the pipe; None when it is non-blocking and empty.
    fn read(&self) -> io::Result<Option<u8>> {
        let mut file = match self.pipe.as_ref().expect("a jobserver pipe") {
            Pipe::Inherited { read, .. } => &**read,
            Pipe::Fifo(file) => file,
        };
        let mut byte = [0];
        loop {
            match file.read(&mut byte) {
                Ok(1) => return Ok(Some(byte[0])),
                Ok(_) => return Err(io::ErrorKind::UnexpectedEof.into()),
                Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                Err(e) if e.kind() == io::ErrorKind::WouldBlock => return Ok(None),
                Err(e) => return Err(e),
            }
        }
    }

    /// The helper thread: reads tokens while more are wanted, until closed.
    fn read_tokens(&self) {
        let mut state = self.lock();
        loop {
            while !state.lent && !state.closed && state.ready.len() >= state.wanted {
                state = self.changed.wait(state).unwrap_or_else(|e| e.into_inner());
            }
            if state.closed && !state.lent {
                return;
            }
            state.reading = true;
            drop(state);
            let got = self.read();
            state = self.lock();
            state.reading = false;
            match got {
                Ok(Some(_)) if state.lent => {
                    // The lent slot is back with this process.
                    state.lent = false;
                    return;
                }
                Ok(Some(byte)) => {
                    state.last = byte;
                    if !state.closed && state.ready.len() < state.wanted {
                        state.ready.push(byte);
                        self.changed.notify_all();
                    } else {
                        self.release(&mut state, byte);
                    }
                }
                Ok(None) => {
                    drop(state);
                    std::thread::sleep(RETRY);
                    state = self.lock();
                }
                Err(e) => {
                    // No more tokens: the compilers already running finish, the rest run
                    // on the implicit slot.
                    eprintln!("cannot read from the jobserver: {e}");
                    state.lent = false;
                    state.closed = true;
                    return;
                }
            }
        }
    }
}

/// The value of the last `--jobserver-auth=` in make's flags, or of the last
/// `--jobserver-fds=` (its older name) when there is none.
pub fn auth(flags: &str) -> Option<&str> {
    ["--jobserver-auth=", "--jobserver-fds="]
        .iter()
        .find_map(|arg| flags.rsplit_once(arg).map(|(_, s)| s))
        .map(|s| s.split(' ').next().unwrap_or_default())
}

/// The jobserver `auth` names: `R,W` (inherited descriptors) or `fifo:PATH`.
fn open(auth: &str) -> Option<Pipe> {
    if let Some(path) = auth.strip_prefix("fifo:") {
        // Looked at before it is opened: opening something else, such as a serial line, can
        // wait forever or have effects of its own.
        if !std::fs::metadata(path).ok()?.file_type().is_fifo() {
            return None;
        }
        // Read and write: opening a fifo for one only would wait for the other side.
        let file = File::options().read(true).write(true).open(path).ok()?;
        let fifo = file.metadata().ok()?.file_type().is_fifo();
        return fifo.then_some(Pipe::Fifo(file));
    }
    let (read, write) = auth.split_once(',')?;
    let (read, read_meta) = inherited(read)?;
    let (write, write_meta) = inherited(write)?;
    // The byte written on close to end the helper's read must arrive at that read: two
    // different pipes would leave the build waiting forever. Linux gives both ends of a pipe
    // one inode; other systems may not, and keep the descriptors unchecked.
    #[cfg(target_os = "linux")]
    {
        use std::os::unix::fs::MetadataExt;
        if (read_meta.dev(), read_meta.ino()) != (write_meta.dev(), write_meta.ino()) {
            return None;
        }
    }
    #[cfg(not(target_os = "linux"))]
    let _ = (read_meta, write_meta);
    Some(Pipe::Inherited { read, write })
}

/// The inherited descriptor `fd` and what it refers to, if it is open and a pipe: make names
/// descriptors to a command it does not mark as recursive without passing them, and one of
/// that number may then be anything or nothing.
fn inherited(fd: &str) -> Option<(ManuallyDrop<File>, std::fs::Metadata)> {
    let fd: RawFd = fd.parse().ok().filter(|fd| *fd >= 0)?;
    // Checked by path: the standard library has no safe way to ask about a bare descriptor.
    let meta = std::fs::metadata(format!("/dev/fd/{fd}")).ok()?;
    if !meta.file_type().is_fifo() {
        return None;
    }
    // SAFETY: `fd` is open (just checked; nothing has opened or closed a file in between, see
    // `Jobs::from_env`), and the File is never dropped, so it never closes a descriptor that
    // belongs to the parent process.
    Some((ManuallyDrop::new(unsafe { File::from_raw_fd(fd) }), meta))
}
