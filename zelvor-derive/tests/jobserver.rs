//! The build script's jobserver client, against a named fifo standing in for cargo's pipe.
#![cfg(unix)]

#[allow(dead_code)]
#[path = "../build/jobs.rs"]
mod jobs;

use std::fs::File;
use std::io::{Read, Write};
use std::path::PathBuf;
use std::time::{Duration, Instant};

use jobs::Jobs;

/// A fresh fifo, and this side's handle on it (read and write, so opening never waits).
fn fifo(name: &str) -> (PathBuf, File) {
    let dir = std::env::temp_dir().join(format!("zelvor-jobs-{}-{name}", std::process::id()));
    let _ = std::fs::remove_dir_all(&dir);
    std::fs::create_dir_all(&dir).unwrap();
    let path = dir.join("fifo");
    let status = std::process::Command::new("mkfifo")
        .arg(&path)
        .status()
        .unwrap();
    assert!(status.success(), "mkfifo failed");
    let file = File::options().read(true).write(true).open(&path).unwrap();
    (path, file)
}

/// Waits, for at most a few seconds, for a token the helper reads.
fn acquire(jobs: &Jobs) -> Option<jobs::Token> {
    let start = Instant::now();
    while start.elapsed() < Duration::from_secs(5) {
        if let Some(token) = jobs.try_acquire() {
            return Some(token);
        }
        jobs.wait(Duration::from_millis(10));
    }
    None
}

/// What the fifo holds now: a sentinel written last marks the end.
fn drain(file: &mut File) -> Vec<u8> {
    file.write_all(b"!").unwrap();
    let mut bytes = Vec::new();
    let mut byte = [0];
    loop {
        file.read_exact(&mut byte).unwrap();
        if byte[0] == b'!' {
            return bytes;
        }
        bytes.push(byte[0]);
    }
}

#[test]
fn finds_the_last_jobserver_flag() {
    let cases = [
        ("-j2 --jobserver-auth=3,4", Some("3,4")),
        ("--jobserver-auth=3,4 -j2", Some("3,4")),
        ("--jobserver-auth=fifo:/tmp/f", Some("fifo:/tmp/f")),
        ("--jobserver-fds=3,4 -j", Some("3,4")),
        ("--jobserver-auth=1,2 --jobserver-auth=5,6", Some("5,6")),
        // The newer name wins over the older, wherever they stand.
        ("--jobserver-auth=5,6 --jobserver-fds=3,4", Some("5,6")),
        ("--jobserver-auth=", Some("")),
        ("-j4 --jobserver-auth", None),
        ("-j4", None),
    ];
    for (flags, want) in cases {
        assert_eq!(jobs::auth(flags), want, "{flags}");
    }
}

#[test]
fn unusable_jobservers_leave_one_compiler_and_none_leaves_num_jobs() {
    // Descriptors not open here, negative ones (make's "not passed"), a descriptor and a
    // "fifo" that are regular files, a fifo that does not exist, and junk.
    let regular_path =
        std::env::temp_dir().join(format!("zelvor-jobs-{}-file", std::process::id()));
    std::fs::write(&regular_path, b"++++").unwrap();
    let regular = File::open(&regular_path).unwrap();
    let regular_fd = std::os::unix::io::AsRawFd::as_raw_fd(&regular);
    let unusable = [
        "--jobserver-auth=987,988".to_string(),
        "--jobserver-auth=-1,-1".to_string(),
        format!("--jobserver-auth={regular_fd},{regular_fd}"),
        "--jobserver-auth=fifo:/nonexistent/zelvor-fifo".to_string(),
        format!("--jobserver-auth=fifo:{}", regular_path.display()),
        "--jobserver-auth=x,y".to_string(),
        "--jobserver-auth=".to_string(),
    ];
    for flags in &unusable {
        let jobs = Jobs::from_flags(Some(flags), 8);
        jobs.want(4);
        assert!(jobs.try_acquire().is_none(), "{flags}");
    }
    let _ = std::fs::remove_file(&regular_path);

    let jobs = Jobs::from_flags(Some("-j --other"), 3);
    let (a, b) = (jobs.try_acquire(), jobs.try_acquire());
    assert!(a.is_some() && b.is_some());
    assert!(jobs.try_acquire().is_none());
    drop(a);
    assert!(
        jobs.try_acquire().is_some(),
        "a released local token is free again"
    );
    assert!(Jobs::from_flags(None, 0).try_acquire().is_none());
}

#[test]
fn tokens_come_from_the_pipe_and_the_same_bytes_go_back() {
    for form in ["fifo", "fds"] {
        let (path, mut file) = fifo(form);
        file.write_all(b"ab").unwrap();
        let fd = std::os::unix::io::AsRawFd::as_raw_fd(&file);
        let flags = match form {
            "fifo" => format!("-j3 --jobserver-auth=fifo:{}", path.display()),
            _ => format!("-j3 --jobserver-fds={fd},{fd}"),
        };
        let jobs = Jobs::from_flags(Some(&flags), 1);
        assert!(
            jobs.try_acquire().is_none(),
            "nothing is read before it is wanted"
        );
        jobs.want(3);
        let first = acquire(&jobs).expect("a first token");
        let second = acquire(&jobs).expect("a second token");
        // Only two bytes were there: the helper now waits in a read.
        std::thread::sleep(Duration::from_millis(50));
        assert!(jobs.try_acquire().is_none(), "{form}");
        drop(first);
        drop(second);
        // Both went back, and the helper, still reading, takes one again.
        let again = acquire(&jobs).expect("a returned token is read again");
        drop(again);
        // Ready tokens no longer wanted go back.
        jobs.want(0);
        // Closed while the helper is blocked in a read, with tokens still out: the pipe ends
        // as it started.
        jobs.want(3);
        let first = acquire(&jobs).expect("a first token again");
        let second = acquire(&jobs).expect("a second token again");
        std::thread::sleep(Duration::from_millis(50));
        drop(jobs);
        drop(first);
        drop(second);
        // Still open: inherited descriptors are never closed.
        let mut left = drain(&mut file);
        left.sort();
        assert_eq!(left, b"ab", "{form}");
        let _ = std::fs::remove_dir_all(path.parent().unwrap());
    }
}

/// Descriptors of two different pipes: a token lent to end the helper's read would go to the
/// other pipe, and the build would wait for it forever. They are refused instead.
#[cfg(target_os = "linux")]
#[test]
fn read_and_write_ends_of_different_pipes_are_refused() {
    let (path_a, a) = fifo("mismatch-a");
    let (path_b, mut b) = fifo("mismatch-b");
    let fd = |f: &File| std::os::unix::io::AsRawFd::as_raw_fd(f);
    let flags = format!("-j3 --jobserver-auth={},{}", fd(&a), fd(&b));
    let (done, finished) = std::sync::mpsc::channel();
    std::thread::spawn(move || {
        let jobs = Jobs::from_flags(Some(&flags), 8);
        jobs.want(2);
        std::thread::sleep(Duration::from_millis(50));
        let token = jobs.try_acquire().is_some();
        drop(jobs);
        let _ = done.send(token);
    });
    let token = finished
        .recv_timeout(Duration::from_secs(5))
        .expect("the client ends");
    assert!(!token, "no token from a refused jobserver");
    assert_eq!(drain(&mut b), b"", "nothing written to the other pipe");
    drop(a);
    for path in [path_a, path_b] {
        let _ = std::fs::remove_dir_all(path.parent().unwrap());
    }
}
