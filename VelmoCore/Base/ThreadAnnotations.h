#pragma once

// Lock contracts written into declarations, checked by clang's thread-safety analysis
// (-Wthread-safety) and expanding to nothing for other compilers:
// - GUARDED_BY(lock) on a field: read or written only while `lock` is held;
// - REQUIRES(lock) on a function: its callers hold `lock`;
// - EXCLUDES(lock) on a function: its callers do not hold `lock` (it takes it itself, or calls out
//   to code that may);
// - ACQUIRE/RELEASE on the functions that take and give back a lock, CAPABILITY on a lock type,
//   SCOPED_CAPABILITY on a type that holds a lock for its lifetime.
// Base/Mutex.h holds the lock types that carry these.

#if defined(__clang__)
#define VELMO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VELMO_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(name) VELMO_THREAD_ANNOTATION(capability(name))
#define SCOPED_CAPABILITY VELMO_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(lock) VELMO_THREAD_ANNOTATION(guarded_by(lock))
#define REQUIRES(...) VELMO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) VELMO_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) VELMO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VELMO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
