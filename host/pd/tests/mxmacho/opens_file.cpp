// A macOS Pd module opening files through Pd's sys_open with a Mac's open
// flags, as a Mac's fcntl.h defines them: O_RDWR | O_CREAT is 0x202 there,
// which read as Linux's flags is O_RDWR | O_TRUNC (it emptied the user's
// file and made no missing one). Posts what each call gave:
//   keep    keep.txt, which holds text, opened O_RDWR | O_CREAT: must stay
//   made    made.txt, absent, opened O_RDWR | O_CREAT: must be made
//   exlock  O_EXLOCK, which Linux has no equivalent of: refused (-1)
//   errno   errno (through Darwin's __error) after O_NOFOLLOW met a link:
//           Darwin's ELOOP, 62 (Linux's is 40)
extern "C" {
int sys_open(const char* path, int flags, ...);
int sys_close(int fd);
int* __error(void);
void post(const char* format, ...);

__attribute__((visibility("default"))) void opens_file_setup() {
    constexpr int o_rdwr = 0x2, o_exlock = 0x20, o_nofollow = 0x100, o_creat = 0x200;
    const int keep = sys_open("keep.txt", o_rdwr | o_creat, 0644);
    const int made = sys_open("made.txt", o_rdwr | o_creat, 0644);
    const int exlock = sys_open("keep.txt", o_rdwr | o_exlock);
    *__error() = 0;
    const int link = sys_open("link.txt", o_nofollow);
    const int error = *__error();
    post("opens_file keep %d made %d exlock %d link %d errno %d", keep >= 0, made >= 0, exlock,
         link, error);
    if (keep >= 0) sys_close(keep);
    if (made >= 0) sys_close(made);
}
}
