// The floor of any listing: a bare getdents64 loop over one folder, counting
// its entries, with no sorting, no stat() and no output but the count. The
// peer that bench_listing sets the file manager's whole process against.
//
//   build/bin/bench_dirread FOLDER

#include <fcntl.h>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: bench_dirread FOLDER\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    // As large a buffer as the file manager's reader takes.
    static char buffer[1 << 20];
    long entries = 0;
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got < 0) {
            perror(argv[1]);
            return 1;
        }
        if (got == 0)
            break;
        for (long at = 0; at < got;) {
            const unsigned short length = *reinterpret_cast<const unsigned short *>(buffer + at + 16);
            ++entries;
            at += length;
        }
    }
    close(fd);
    printf("%ld\n", entries);
    return 0;
}
