// External assembly of NonOLANService_Server: the assembler run on a temporary source file, the
// ".text" section read back from its ELF object, and the write over the target's instruction.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/nonolan_server.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_file.h"
#include "general/gen_fileops.h"
#include "general/gen_installdir.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "general/gen_tempname.h"
#include "general/gen_viewpath.h"
#include "util/ut_command.h"
#include "util/ut_string.h"

int nonolan_assembler_limit_ms = 30000;

namespace {

// The one-byte length of the reply holds no more.
const uint32_t kMaxCode = 255;

// The temporary directory (mode 0700, made atomically) with the source and object files; all of
// it is removed when this goes, whatever the assembler left there.
struct ScratchFiles {
  char *dir = nullptr, *source = nullptr, *object = nullptr;
  ~ScratchFiles() { remove(); }
  void remove() {
    if (dir)
      gen_remove_tree(dir);
    gen_free_fn(dir);
    gen_free_fn(source);
    gen_free_fn(object);
    dir = source = object = nullptr;
  }
  // Creates the directory and the source file (exclusively) holding text and a line end.
  bool writeSource(const char *chipName, const char *text) {
    dir = gen_make_temp_dir(nullptr, 0700);
    if (!dir)
      return false;
    int fd = gen_create_temp_file_ex(dir, chipName, &source);
    if (fd < 0)
      return false;
    object = gen_make_temp_name_ex(dir, nullptr, "o", nullptr, nullptr, nullptr, nullptr);
    FILE *file = fdopen(fd, "w+");
    if (!file) {
      close(fd);
      return false;
    }
    size_t n = strlen(text);
    bool written = fwrite(text, 1, n, file) == n && fputc('\n', file) != EOF;
    return fclose(file) == 0 && written && object;
  }
};

// The options text as words: blanks separate them, a double-quoted part stays in its word
// without its quotes.
std::vector<std::string> option_words(const char *options) {
  int count = 0;
  // The splitter reads its first word as a program name; a placeholder takes that place.
  char *line = gen_strcat2("x ", options ? options : "");
  char **words = gen_command_line_words(line, &count);
  gen_free_fn(line);
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i)
    out.emplace_back(words[i]);
  gen_strarray_free(&words, &count);
  return out;
}

std::string quoted(const char *path) {
  char *q = quotePathIfNeeded(path);
  std::string out = q;
  gen_free_fn(q);
  return out;
}

}  // namespace

char *quotePathIfNeeded(const char *path) {
  if (!path)
    return gen_strdup("");
  if (strpbrk(path, " \t\r\n"))
    return gen_strcat3("\"", path, "\"");
  return gen_strdup(path);
}

uint8_t NonOLANService_Server::codeIsBigEndian() { return cpuEndian; }

int NonOLANService_Server::ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output) {
  char *chipName = nullptr;
  uint8_t clear = 0;
  int answer = GetChipName(0, chipName, clear);
  int result = answer == 1 && chipName ? runAssembler(chipName, input, output) : 0;
  gen_free_fn(chipName);
  return result;
}

int NonOLANService_Server::instructionSizeAt(gadr adr) {
  int n = InstLenFAdr(adr);
  if (n != -100)
    return n;
  uint32_t word = 0;
  if (AsmGetUint32(adr, &word) != 1)
    return -100;
  char *message = nullptr;
  uint32_t length = 0;
  uint8_t skip = 0;
  int printed = PrintInstruction(adr, word, cpusvc_printOpcode, message, length, skip);
  gen_free_fn(message);
  return printed == 1 ? static_cast<int>(length) : -100;
}

namespace {

// The ".text" bytes of the object at path into output (length and bytes), or false with the
// report's message.
bool read_text_section(const char *path, const char *assem, UTString &report, ConvertAssemblyOutput &output) {
  FILE *file = gen_vp_fopen(path, "r");
  if (!file) {
    report.format("Error: Failed to open output file \"%s\".\n", path);
    return false;
  }
  bool ok = false;
  elf_section_rec *sections = nullptr;
  char *names = nullptr;
  uint32_t count = 0;
  if (!elf_is_object_file(file, path)) {
    report.format("Error: Output file \"%s\" is not an ELF object.\n", path);
  } else if ((count = elf_read_section_table(file, &sections, &names)) < 1) {
    report.format("Error: Failed to read ELF sections from \"%s\".\n", path);
  } else {
    const elf_section_rec *text = nullptr;
    for (uint32_t i = 0; i < count && !text; ++i)
      if (strcmp(names + sections[i].sh_name, ".text") == 0)
        text = &sections[i];
    if (!text) {
      report.format("Error: Failed to find .text section in \"%s\".\n", path);
    } else if (text->sh_size == 0) {
      report.format("Error: Assembly of \"%s\" resulted in an empty text section.\n", assem);
    } else if (text->sh_size > kMaxCode) {
      // The reply's one-byte length cannot carry it: refused, never cut short.
      report.format("Error: Generated machine code of %u bytes does not fit (at most %u).\n", text->sh_size,
                    kMaxCode);
    } else {
      uint8_t *bytes = static_cast<uint8_t *>(gen_calloc_fn(text->sh_size, 1));
      if (fseeko(file, static_cast<off_t>(text->sh_offset), SEEK_SET) != 0 ||
          fread(bytes, 1, text->sh_size, file) != text->sh_size) {
        gen_free_fn(bytes);
        report.format("Error: Failed to read %d bytes from .text section of file \"%s\".\n",
                      static_cast<int>(text->sh_size), path);
      } else {
        output.length = static_cast<uint8_t>(text->sh_size);
        output.bytes = bytes;
        ok = true;
      }
    }
  }
  gen_free_fn(sections);
  gen_free_fn(names);
  gen_vp_fclose(file);
  return ok;
}

}  // namespace

int NonOLANService_Server::runAssembler(const char *chipName, const ConvertAssemblyInput &input,
                                        ConvertAssemblyOutput &output) {
  UTString report;
  const char *assem = input.assem ? input.assem : "";
  char *program = gen_strcat2("as", chipName);
  gen_free_fn(output.report);
  output.report = nullptr;
  output.fDefaultOutputIsBigEndian = codeIsBigEndian();

  const int types[] = {GEN_INSTALL_TOOLS, 0};
  char *assembler = gen_find_in_installdirs(types, program, 1);
  if (!assembler)
    assembler = gen_find_executable(program, true, true);
  bool ok = assembler != nullptr;
  if (!ok)
    report.format("Error: Could not locate %s.\n", program);

  ScratchFiles files;
  if (ok && !files.writeSource(chipName, assem)) {
    ok = false;
    report.format("Error: Failed to create temp file \"%s\".\n", files.source ? files.source
                                                                 : files.dir  ? files.dir
                                                                              : gen_tempdir_fn(nullptr));
  }

  if (ok) {
    // What the report shows is the line a shell would have run; what runs is the vector.
    const char *order = output.fDefaultOutputIsBigEndian ? "-b1" : "-b0";
    std::string line = std::string(assembler) + " " + order + " " + (input.options ? input.options : "") +
                       " -o " + quoted(files.object) + " " + quoted(files.source);
    std::vector<std::string> words = option_words(input.options);
    std::vector<char *> argv = {assembler, const_cast<char *>(order)};
    for (std::string &w : words)
      argv.push_back(&w[0]);
    argv.insert(argv.end(), {const_cast<char *>("-o"), files.object, files.source, nullptr});
    if (input.fShowCmd)
      report.format("Command: %s\n", line.c_str());

    UTString collected;
    bool timedOut = false;
    uint64_t dropped = 0;
    bool ran = ut_run_argv_to_string(collected, argv.data(), nonolan_assembler_limit_ms,
                                     NONOLAN_ASSEMBLER_OUTPUT_KEPT, &timedOut, &dropped);
    if (dropped)
      collected.format("\n[%llu more bytes of output not kept]", static_cast<unsigned long long>(dropped));
    bool said = collected.length() > 0;
    if (!ran) {
      ok = false;
      report.format("Error: Shell command \"%s\" failed.\n", line.c_str());
    } else if (said || gen_vp_access(files.object, 4) != 0) {
      ok = false;
      report.format("Error: \"%s\" failed to assemble correctly.\n", assem);
    } else if (gen_file_size64(files.object) == 0) {
      ok = false;
      report.format("Error: Assembly of \"%s\" resulted in an empty assembler output file.\n", assem);
    }
    if ((!ok || input.fAlwaysShowOutput) && said)
      report.format("Output:\n%s\n", collected.c_str());
  }

  {
    ElfStateGuard elfState;  // a damaged object gives a report; the caller's sink and order come back
    if (ok)
      ok = read_text_section(files.object, assem, report, output);
  }
  gen_free_fn(assembler);
  gen_free_fn(program);

  gadr adr = input.adr;
  if (ok && gadr_is_valid(&adr)) {
    files.remove();  // before the target is touched
    std::string at = gadr_format_hex_tmp(&adr, 0, 0);
    const char *where = at.c_str();
    int n = instructionSizeAt(adr);
    if (n == -100) {
      ok = false;
      report.format("Error: %s is an invalid address.\n", where);
    } else if (output.length != n && !input.fForce) {
      ok = false;
      report.format("Error: Generated machine code is of a different size than instruction\nat %s. Will not "
                    "overwrite unless \"-force\" or \"-f\" is used.\n",
                    where);
    } else if (PutValueBlock(adr, 32, output.length, 1, output.bytes) != 1) {
      ok = false;
      report.format("Error: unable to write new machine code to %s.\n", where);
    }
  }

  int end = report.length();
  const char *text = report.c_str();
  while (end > 0 && text[end - 1] == '\n')
    --end;
  if (end > 0)
    output.report = gen_strndup(text, static_cast<size_t>(end));
  return ok ? 1 : 0;
}
