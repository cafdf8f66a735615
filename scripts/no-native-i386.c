// no-native-i386 PROGRAM [ARGUMENT...]: runs PROGRAM under a seccomp filter
// that kills any process making a 32-bit x86 system call. The filter is
// inherited by every child and survives exec, so nothing started below it can
// run 32-bit code on the kernel itself: a 32-bit program has to go through a
// user-mode emulator (whose own system calls are 64-bit), or it dies with
// SIGSYS at its first system call.
//
// scripts/test-windows.sh uses it to prove that its emulated route works on
// its own, even on a kernel that could run the 32-bit programs directly.
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: no-native-i386 PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {
        .len = (unsigned short)(sizeof filter / sizeof filter[0]),
        .filter = filter,
    };
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        fprintf(stderr, "no-native-i386: cannot install the filter: %s\n", strerror(errno));
        return 125;
    }
    execvp(argv[1], argv + 1);
    fprintf(stderr, "no-native-i386: %s: %s\n", argv[1], strerror(errno));
    return 127;
}
