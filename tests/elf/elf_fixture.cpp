/*
 * Makes the inputs of the ELF tests and fetches the reference answers to compare with. A test
 * creates a TempDir, assemble writes source text into it and runs an assembler through run_tool,
 * and the peer_ functions run readelf or nm on the resulting object and cut the listing into
 * words. hand_header builds a file header with no tool at all. Ask have_tool first: a program that
 * cannot start gives empty output, which the parsers turn into empty results and not into an
 * error.
 */
#include "elf_fixture.h"

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

extern char **environ;

namespace {
// remove() takes files and empty directories alike. A non-zero result ends the nftw walk.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

// Accepts digits with or without a leading 0x; std::stoull throws on text that is no number.
uint64_t hex(const std::string &text) { return std::stoull(text, nullptr, 16); }
}  // namespace

// The reference to undefined_ref is what gives .data its relocation. Keep .text at five bytes,
// because the archive fuzz test compares its size with 5.
const char *const sample_source = R"(
  .text
  .globl g_text
g_text:
  .byte 1, 2, 3, 4
local_text:
  .byte 5
  .data
  .globl g_data
g_data:
  .long 7
  .weak w_data
w_data:
  .long undefined_ref
  .section .zeb.linkonce.foo,"a"
  .globl in_linkonce
in_linkonce:
  .byte 9
  .globl abs_sym
  .set abs_sym, 0x1234
  .bss
  .globl g_bss
g_bss:
  .skip 16
)";

TempDir::TempDir() {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/elf_test_XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy. If it
  // fails, root_ stays empty and the destructor removes nothing.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()))
    root_ = buffer.data();
}

// FTW_DEPTH visits the contents before their directory, which must be empty to be removed.
// FTW_PHYS keeps the walk from following symbolic links out of the tree.
TempDir::~TempDir() {
  if (!root_.empty())
    nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<uint8_t> read_file(const std::string &path) {
  // A file that cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string &path, const std::string &text) {
  write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

Stream::Stream(const std::string &path) : file_(fopen(path.c_str(), "rb")) {}

// fmemopen reads the buffer in place, so the stream keeps its own copy and callers may pass a
// temporary.
Stream::Stream(const std::vector<uint8_t> &bytes) : bytes_(bytes) {
  // fmemopen refuses a zero-sized buffer; one spare byte past the visible size keeps it valid.
  bytes_.push_back(0);
  file_ = fmemopen(bytes_.data(), bytes.size() ? bytes.size() : 1, "rb");
  // The one byte given for an empty input must not be read as content, so the position moves past
  // it to the end.
  if (file_ && bytes.empty())
    fseek(file_, 0, SEEK_END);
}

Stream::~Stream() {
  if (file_)
    fclose(file_);
}

bool have_tool(const std::string &name) {
  const char *path = getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
      return true;
  return false;
}

std::string run_tool(const std::vector<std::string> &argv, int *status) {
  int pipe_fds[2];
  // With O_CLOEXEC the child keeps neither pipe end; the copy that adddup2 makes as descriptor 1
  // is its only link to the pipe.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0)
    return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char *> args;
  // The pointers refer to the caller's strings, which outlive the call.
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before the loop: while it is open, read() never reports the
  // end of the output.
  close(pipe_fds[1]);
  std::string out;
  char buffer[65536];
  for (ssize_t n; rc == 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  // Waiting comes after reading, since a child with more output than the pipe holds would block
  // for good. When the spawn failed, pid is not set and there is nothing to wait for. The status
  // is -1 both then and when a signal ended the program.
  int wstatus = -1;
  if (rc == 0)
    waitpid(pid, &wstatus, 0);
  if (status)
    *status = rc == 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return out;
}

const std::vector<Assembler> &peer_assemblers() {
  // The archive tests take entry 0 and check only for "as", so an entry run by that program has to
  // stay first.
  static const std::vector<Assembler> list = {
      {"x86 32", {"as", "--32"}, 32, false},
      {"x86-64", {"as", "--64"}, 64, false},
      {"arm", {"arm-none-eabi-as"}, 32, false},
      {"arm big-endian", {"arm-none-eabi-as", "-EB"}, 32, true},
      {"aarch64 big-endian", {"aarch64-linux-gnu-as", "-EB"}, 64, true},
  };
  return list;
}

std::string assemble(const TempDir &dir, const Assembler &as, const std::string &source,
                     const std::string &name) {
  // The source keeps the object's full name: "fuzz.o" is assembled from "fuzz.o.s".
  std::string src = dir.path(name + ".s"), obj = dir.path(name);
  write_text(src, source);
  std::vector<std::string> argv = as.argv;
  argv.insert(argv.end(), {src, "-o", obj});
  int status;
  run_tool(argv, &status);
  return status == 0 ? obj : "";
}

std::vector<PeerSection> peer_sections(const std::string &object) {
  std::istringstream in(run_tool({"readelf", "-SW", object}));
  std::vector<PeerSection> out;
  for (std::string line; std::getline(in, line);) {
    size_t open = line.find('['), close = line.find(']');
    // Drops the title row, which holds "[Nr]", and lines without brackets, such as the key to the
    // flags.
    if (open == std::string::npos || close == std::string::npos || line.find("Nr]") != std::string::npos)
      continue;
    std::vector<std::string> w = words(line.substr(close + 1));
    // Section 0 has no name; the flags column may be empty.
    if (out.empty() && !w.empty() && w[0] == "NULL")
      w.insert(w.begin(), "");
    // A type may be several words ("SYMTAB SECTION INDICES"); the address after it is 8 or 16 digits.
    while (w.size() > 3 && !(w[2].size() == 8 || w[2].size() == 16)) {
      // "SYMTAB SECTION INDICES" takes two rounds: SECTION and INDICES have 7 characters each, so
      // both join the type before the address is reached.
      w[1] += " " + w[2];
      w.erase(w.begin() + 2);
    }
    // A full row has 10 words, or 9 without flags. Section 0 has 8 and reaches 9 through the empty
    // name put in above.
    if (w.size() < 9)
      continue;
    // Link, info and alignment are counted from the end because the optional flags shift them:
    // link is word 7 of 10 but word 6 of 9.
    size_t n = w.size();
    out.push_back({w[0], w[1], hex(w[2]), hex(w[3]), hex(w[4]), hex(w[5]),
                   static_cast<uint32_t>(std::stoul(w[n - 3])), static_cast<uint32_t>(std::stoul(w[n - 2])),
                   static_cast<uint32_t>(std::stoul(w[n - 1]))});
  }
  return out;
}

std::vector<PeerSymbol> peer_symbols(const std::string &object) {
  std::istringstream in(run_tool({"readelf", "-sW", object}));
  std::vector<PeerSymbol> out;
  bool in_symtab = false;
  for (std::string line; std::getline(in, line);) {
    // readelf may list .dynsym as well; each title line switches the collecting on or off for the
    // rows below it.
    if (line.find("Symbol table '") != std::string::npos)
      in_symtab = line.find("'.symtab'") != std::string::npos;
    std::vector<std::string> w = words(line);
    // The length test comes first, so w[0] exists when its last character is read. Rows start with
    // a number and a colon, as does the title "Num:", which is excluded by name.
    if (!in_symtab || w.size() < 7 || w[0].back() != ':' || w[0] == "Num:")
      continue;
    int64_t ndx = w[6] == "ABS" ? -15 : w[6] == "UND" ? 0 : w[6] == "COM" ? -14 : std::stoll(w[6]);
    // readelf prints large sizes in hex with 0x; read as decimal, such a text would stop at the x
    // and give 0.
    uint64_t size = w[2].rfind("0x", 0) == 0 ? hex(w[2]) : std::stoull(w[2]);
    out.push_back({hex(w[1]), size, w[3], w[4], ndx, w.size() > 7 ? w[7] : ""});
  }
  return out;
}

std::vector<std::string> peer_global_names(const std::string &object) {
  std::istringstream in(run_tool({"nm", "-g", "--defined-only", object}));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> w = words(line);
    if (w.size() >= 3)
      out.push_back(w[2]);
  }
  // Sorting makes comparisons independent of the order in which nm lists the names.
  std::sort(out.begin(), out.end());
  return out;
}

std::string peer_header_field(const std::string &object, const std::string &label) {
  std::istringstream in(run_tool({"readelf", "-hW", object}));
  for (std::string line; std::getline(in, line);) {
    size_t colon = line.find(':');
    // The label has to stand before the colon, so the same words inside a value do not match. The
    // first matching line wins.
    if (colon != std::string::npos && line.find(label) != std::string::npos && line.find(label) < colon) {
      std::vector<std::string> w = words(line.substr(colon + 1));
      std::string joined;
      for (const std::string &s : w)
        joined += (joined.empty() ? "" : " ") + s;
      return joined;
    }
  }
  return "";
}

std::vector<uint8_t> hand_header(int elf_class, bool big, uint64_t shoff, uint16_t shnum, uint16_t shstrndx,
                                 uint16_t shentsize) {
  ByteBuilder b;
  // Must be set before the first multi-byte put, which takes its byte order from it.
  b.big = big;
  b.u8(0x7F).text("ELF").u8(elf_class == 64 ? 2 : 1).u8(big ? 2 : 1).u8(1);
  b.v.resize(16);
  b.u16(1).u16(40).u32(1);  // relocatable, machine 40, version 1
  int addr = elf_class == 64 ? 8 : 4;
  b.put(0, addr).put(0, addr).put(shoff, addr);
  // The sizes add up: 24 bytes so far, three address-sized fields of 4 or 8, and 16 bytes here
  // make 52 or 64, the header size written in this line.
  b.u32(0).u16(elf_class == 64 ? 64 : 52).u16(0).u16(0).u16(shentsize).u16(shnum).u16(shstrndx);
  return b.v;
}
