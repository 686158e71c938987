// Writes the seed corpora of the fuzz targets with the library's own writers:
//   make_seeds DIR   ->  DIR/<target>/seed_<n>
// The inputs follow each target's FuzzedDataProvider layout: texts from the front (a random-length
// text ends at a backslash followed by another character; "\\\\" stands for one backslash), single
// choice bytes from the back, the last byte first.
#include <sys/stat.h>

#include <functional>
#include <random>
#include <stdio.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "cpuservice/cpusvc_records.h"
#include "cpuservice/elf/elf_records.h"
#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_msg.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "protocols/proto_codec.h"
#include "protocols/servicerouter_codecs.h"
#include "stp/stp_ascii.h"
#include "stp/stp_message.h"
#include "stp/stp_transport.h"
#include "stp_fuzz_group.h"
#include "target/fp80.h"
#include "target/fpwide.h"
#include "target/gadr.h"
#include "util/ut_bytebuffer.h"
#include "util/ut_configfile.h"
#include "util/ut_pp_lex.h"

namespace {

std::string out_dir;

void write_seed(const std::string &target, int n, const std::string &bytes) {
  std::string dir = out_dir + "/" + target;
  mkdir(dir.c_str(), 0755);
  std::string path = dir + "/seed_" + std::to_string(n);
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) {
    perror(path.c_str());
    exit(1);
  }
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

// A text as ConsumeRandomLengthString reads it.
std::string front_text(const std::string &text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\')
      out += '\\';
  }
  return out + "\\E";
}

// Choice bytes in the order the target consumes them, placed at the back.
std::string back_bytes(const std::vector<uint8_t> &choices) {
  return std::string(choices.rbegin(), choices.rend());
}

std::string packet_bytes(STPMessage *m, uint32_t sequence) {
  m->setSequence(sequence);
  uint32_t header = 0, body = 0;
  const uint8_t *packet = m->getPacket(&header, &body);
  std::string bytes(reinterpret_cast<const char *>(packet), header + body);
  while (bytes.size() % 4)
    bytes += '\0';
  delete m;
  return bytes;
}

STPMessage *binary_message(int variant, uint32_t flags) {
  STPMessage *m = new STPMessage(1, 2, STP_KIND_BINARY, 7, 0, flags, 0x10001, 1);
  m->putU4(1, 0x12345678);
  m->putString(2, variant ? "text with a \\ and \"quotes\"" : "");
  m->putU8(3, uint64_t(0x0102030405060708));
  m->putU1(4, 9);
  m->putU2(5, 0xBEEF);
  m->putF8(6, 2.5);
  m->putF4(7, -1.5f);
  uint32_t outer = m->beginStruct(8);
  m->putU4(1, 5);
  uint32_t inner = m->beginStruct(2);
  m->putString(3, "deep");
  m->endStruct(inner);
  m->endStruct(outer);
  uint16_t shorts[] = {1, 2, 3, 4, 5};
  m->putArray(9, shorts, 5, 2);
  uint64_t longs[] = {1, 0xFFFFFFFFFFull};
  m->putCountedArray(10, longs, 2, 8);
  uint32_t list = m->beginArray(11);
  m->putU4(STP_FIELD_ELEMENT_COUNT, 2);
  m->putString(STP_FIELD_ELEMENT, "one");
  m->putString(STP_FIELD_ELEMENT, nullptr);
  m->endArray(list);
  return m;
}

STPMessage *ascii_message() {
  STPMessage *m = asciiNewMessage("REQ");
  asciiPutU4(m, "id", 7);
  asciiPutU8(m, "big", 0x123456789ull);
  asciiPutString(m, "name", "a \"quoted\" \\ name\n");
  asciiPutString(m, "null", nullptr);
  asciiPutToken(m, "t", "token");
  asciiBeginNamedArray(m, "list", 3);
  for (uint32_t i = 1; i <= 3; ++i)
    asciiPutHex(m, i * 16);
  asciiEndArray(m);
  asciiBeginNamedStruct(m, "grp");
  asciiPutU4(m, "a", 1);
  asciiBeginNamedArray(m, "names", -1);
  asciiPutQuoted(m, "x ] y");
  asciiEndArray(m);
  asciiEndStruct(m);
  return m;
}

std::string ascii_text(STPMessage *m) {
  uint32_t used = m->buffer.writePos();
  std::string text(reinterpret_cast<const char *>(asciiBody(m)), used - STP_HEADER_LENGTH);
  delete m;
  return text;
}

// Random choice bytes for the op-driven targets, the same on every run.
std::vector<uint8_t> choices(std::mt19937 &rng, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (uint8_t &b : bytes)
    b = static_cast<uint8_t>(rng());
  return bytes;
}

void stp_seeds() {
  std::string two =
      packet_bytes(binary_message(1, 0), 2) + packet_bytes(binary_message(0, STP_FLAG_LOW_WORD_FIRST), 3);
  std::string ascii = packet_bytes(ascii_message(), 4);
  write_seed("stp_stream_fuzz", 0, std::string(1, '\x03') + two);
  write_seed("stp_stream_fuzz", 1, std::string(1, '\x00') + ascii + two);
  write_seed("stp_stream_fuzz", 2, std::string(1, '\x10') + two.substr(0, 40));
  // Socket reads: no cut, two cuts (one inside a header) and the host way with three.
  write_seed("stp_socket_read_fuzz", 0, std::string(1, '\x00') + ascii + two);
  write_seed("stp_socket_read_fuzz", 1, std::string("\x02\x06\x00\x40\x00", 5) + two);
  write_seed("stp_socket_read_fuzz", 2, std::string("\x0b\x01\x00\x30\x00\x50\x00", 7) + two + ascii);

  std::mt19937 rng(1);
  for (int n = 0; n < 6; ++n) {
    uint32_t flags = n % 2 ? STP_FLAG_LOW_WORD_FIRST : 0;
    std::string packet = packet_bytes(binary_message(n % 3, flags), 2);
    std::string body = packet.substr(STP_HEADER_LENGTH);
    std::vector<uint8_t> ops = {static_cast<uint8_t>(flags ? 1 : 0), 63};
    std::vector<uint8_t> more = choices(rng, 200);
    ops.insert(ops.end(), more.begin(), more.end());
    write_seed("stp_binary_fuzz", n, front_text(body) + back_bytes(ops));
  }

  std::string text = ascii_text(ascii_message());
  for (int n = 0; n < 6; ++n) {
    std::vector<uint8_t> ops = {63};
    std::vector<uint8_t> more = choices(rng, 200);
    ops.insert(ops.end(), more.begin(), more.end());
    write_seed("stp_ascii_fuzz", n, front_text(n % 2 ? text : text.substr(4)) + back_bytes(ops));
  }
}

void bytebuffer_seeds() {
  std::mt19937 rng(2);
  for (int n = 0; n < 4; ++n) {
    UTByteBuffer b;
    b.lowWordFirst = n % 2;
    b.putU8(1);
    b.putU16(0x0203);
    b.putU32(0x04050607);
    b.putU64Value(0x08090A0B0C0D0E0Full);
    b.putString("a string");
    b.putString(nullptr);
    uint32_t words[] = {1, 2, 3};
    b.putCountedArray(words, 3, 4);
    b.putDouble(1.25);
    b.putBytes("line one\r\nline two\r\n\rthree");
    std::string bytes(b.writePos(), '\0');
    b.setReadPos(0);
    b.getArray(&bytes[0], b.writePos(), 1);
    std::vector<uint8_t> ops = {static_cast<uint8_t>(n % 2), 63, static_cast<uint8_t>(n * 3)};
    std::vector<uint8_t> more = choices(rng, 200);
    ops.insert(ops.end(), more.begin(), more.end());
    write_seed("bytebuffer_fuzz", n, front_text(bytes) + back_bytes(ops));
  }
}

void text_seeds() {
  int n = 0;
  auto seed = [&](int reader, int base, const std::string &text) {
    write_seed("general_text_fuzz", n++,
               text + back_bytes({static_cast<uint8_t>(reader), static_cast<uint8_t>(base + 1)}));
  };
  for (const char *number : {"  -0x7fffffffffffffff", "0777", "+123456789012345678901", "zz", "\t\b 42xyz"})
    seed(0, 0, number);
  seed(0, 16, "0xDEADbeef");
  seed(1, 0, "first line\r\nsecond\rthird\n\nlast");
  seed(2, 0, "  # comment\n\tkey value # trailing\n\n   \nend");
  seed(3, 0, " words\tsplit\n by  blanks ");
  char *escaped = gen_escape_c("tab\there \"quote\" back\\slash \x01\x7f\xff");
  seed(4, 0, escaped);
  gen_free_fn(escaped);
  char *quoted = gen_dquote("it's \"quoted\"");
  seed(4, 0, quoted);
  gen_free_fn(quoted);
  char *hex = gen_hex_encode("\x00\x01\xab\xff", 4);
  seed(5, 0, hex);
  gen_free_fn(hex);
  std::string line = "\"C:\\\\Program Files\\\\tool.exe\"";
  for (const char *arg : {"plain", "with space", "quote\"inside", "back\\\\slashes\\\\", ""}) {
    char *q = gen_quote_arg(arg);
    line += std::string(" ") + q;
    gen_free_fn(q);
  }
  seed(6, 0, line);
  seed(6, 0, "a\nb c\n\"d\"\n\\\\\"");
}

void path_seeds() {
  int n = 0;
  for (const char *a : {"/a/./b//../c/", "a/../..", "", "C:\\work\\src\\..\\x.c", "\\\\server\\share\\f.txt",
                        "/usr/lib/libx.so.1.2", "~/dir/file.tar.gz", "../../b"}) {
    write_seed("path_fuzz", n, front_text(a) + (n % 2 ? "/usr/lib" : ".txt"));
    ++n;
  }
}

void gadr_seeds() {
  int n = 0;
  const gadr values[] = {{0x3456789a, 0x12}, {0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x10000, 0}};
  for (const gadr &a : values) {
    for (char separator : {'\0', '_'}) {
      char buffer[64];
      gadr_format_hex(&a, buffer, 0, separator);
      std::string text = std::string(buffer) + " 0x1234 " + buffer;
      // mode and scale bytes from the back, then the two words.
      std::string back = back_bytes({static_cast<uint8_t>(n % 5), 4});
      std::string words(8, '\0');
      for (int i = 0; i < 4; ++i) {
        words[i] = static_cast<char>(a.high >> (8 * i));
        words[4 + i] = static_cast<char>(a.low >> (8 * i));
      }
      write_seed("gadr_fuzz", n++, text + words + back);
    }
  }
}

void argument_file_seeds() {
  write_seed("argument_files_fuzz", 0,
             std::string("\x00", 1) + "# switches\nAlpha 1\n  Beta   0\nbad\nGamma +5 trailing\n");
  write_seed("argument_files_fuzz", 1, std::string("\x01", 1) + "  -a b\n\n-remove_atatfile\nc");
  write_seed("argument_files_fuzz", 2, std::string("\x01", 1) + "-x\r\n-y\r\n@@nested\n");
}

// The bytes a stream holds after the writer ran.
std::string stream_bytes(const std::function<void(FILE *)> &write) {
  FILE *f = tmpfile();
  if (!f) {
    perror("tmpfile");
    exit(1);
  }
  write(f);
  std::string bytes(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  if (!bytes.empty() && fread(&bytes[0], 1, bytes.size(), f) != bytes.size())
    exit(1);
  fclose(f);
  return bytes;
}

// What a transport has queued for its peer: the group's NEGOTIATE, then a request and an ascii
// message of the transport's own framing.
void transport_seeds() {
  STPTransport *t = new STPTransport();
  uint32_t start = 0, used = 0, capacity = 0;
  uint8_t *data = nullptr;
  LoopbackPairWords words = {&start, &used, &capacity, &data, nullptr, 0};
  t->pairWithPeer(0, words);
  fuzz_group::Group *group = new fuzz_group::Group();
  group->attach(t, 0, 0, 0);
  STPError error;
  group->sendNegotiate(false, nullptr, &error);
  STPMessage *add = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 0, STP_FLAG_REPLY_WANTED);
  add->putU4(0, 1);
  add->putU4(3, 2);
  t->enqueueMessage(add);
  delete add;
  STPMessage *ascii = ascii_message();
  t->enqueueMessage(ascii);
  delete ascii;
  const STPPairBuffer &out = t->writeBufferState();
  std::string queued(reinterpret_cast<const char *>(out.data + out.start), out.used);
  group->release();
  t->close(nullptr);
  t->release();
  // Raw streams: in one piece and in small ones (choices: buffer size, raw, piece size).
  write_seed("stp_transport_fuzz", 0, front_text(queued) + back_bytes({0, 0, 0xff, 0xff}));
  write_seed("stp_transport_fuzz", 1, front_text(queued) + back_bytes({1, 0, 0, 7}));
  // The NEGOTIATE body alone, for the control packets the target frames (after the header).
  STPMessage *negotiate = nullptr;
  STPPacketFrame frame;
  std::string body;
  const uint8_t *queuedBytes = reinterpret_cast<const uint8_t *>(queued.data());
  if (stp_cut_packet(queuedBytes, queued.size(), &frame) == STP_CUT_PACKET &&
      (negotiate = STPMessage::fromBytes(queuedBytes, frame.headerLength, frame.bodyLength)) != nullptr) {
    uint32_t header = 0, length = 0;
    const uint8_t *packet = negotiate->getPacket(&header, &length);
    body.assign(reinterpret_cast<const char *>(packet + header), length);
    body = body.substr(0, body.find('\0'));
    delete negotiate;
  }
  for (uint8_t id = 0; id < 3; ++id)
    write_seed("stp_transport_fuzz", 2 + id, front_text(body) + back_bytes({0, 1, id, 1, 0, 1, 0xff, 0xff}));
}

template <typename R> std::string record_body(const R &record) {
  STPMessage m(1, 2, STP_KIND_BINARY, 3, 0, STP_FLAG_REPLY_WANTED, 0x10001, 1);
  proto_write(record, m);
  m.setSequence(2);
  uint32_t header = 0, body = 0;
  const uint8_t *p = m.getPacket(&header, &body);
  return std::string(reinterpret_cast<const char *>(p + header), body);
}

// Record bodies by their index in the target's table, read with the same tags or shifted ones.
void record_seeds() {
  std::vector<std::pair<uint8_t, std::string>> bodies;
  {
    ProcInfoRecord proc;
    proc.procMangledName = gen_strdup("name");
    proc.numStackOffsets = 2;
    proc.stackOffsets = new StackOffsetEntry[2];
    bodies.emplace_back(10, record_body(proc));
    SectionInfoList sections;
    sections.numRecords = 2;
    sections.records = new SectionInfoRecord[2];
    sections.records[1].execName = gen_strdup("exe");
    bodies.emplace_back(12, record_body(sections));
    CallProcInput call;
    call.numArgs = 1;
    call.args = new ArgTypeInfo[1];
    call.args[0].extraTypeInfo = gen_strdup("{}");
    bodies.emplace_back(16, record_body(call));
    GenericRegList regs;
    regs.numRegs = 2;
    regs.regs = gen_new_array<GenericRegValue>(2);
    regs.regs[1].regValue.numBytes = 5;
    regs.regs[1].regValue.block = static_cast<uint8_t *>(gen_memdup("abcde", 5));
    bodies.emplace_back(30, record_body(regs));
    proto_free(regs);
    AttrList attrs;
    attrs.add("a", "1");
    attrs.add("b", nullptr);
    bodies.emplace_back(50, record_body(attrs));
    CntxRecord cntx;
    bodies.emplace_back(0, record_body(cntx));
  }
  int n = 0;
  for (const auto &b : bodies)
    for (uint8_t mode : {0, 2})
      write_seed("cpuservice_records_fuzz", n++,
                 std::string(1, static_cast<char>(b.first)) + std::string(1, static_cast<char>(mode)) +
                     b.second);
}

// A small object of each class and byte order: header, name and string tables, code, a symbol
// table and the section headers, written by the library's writers.
std::string object_file(int elf_class, bool big) {
  const bool wide = elf_class == 64;
  const uint64_t header = wide ? 64 : 52, sym = wide ? 24 : 16, shdr = wide ? 64 : 40;
  const std::string shstr("\0.text\0.symtab\0.strtab\0.shstrtab\0", 34), str("\0main\0data\0", 11);
  const std::string code(16, '\x11');
  const uint64_t shstr_at = header, str_at = shstr_at + shstr.size(), code_at = str_at + str.size();
  const uint64_t sym_at = (code_at + code.size() + 7) & ~7ull, shdr_at = sym_at + 3 * sym;
  elf64_ehdr h = {};
  memcpy(h.e_ident,
         "\x7f"
         "ELF",
         4);
  h.e_ident[ELF_EI_CLASS] = wide ? 2 : 1;
  h.e_ident[ELF_EI_DATA] = big ? ELF_DATA_MSB : 1;
  h.e_ident[6] = 1;
  h.e_type = 1;
  h.e_machine = 40;
  h.e_version = 1;
  h.e_shoff = shdr_at;
  h.e_ehsize = static_cast<uint16_t>(header);
  h.e_shentsize = static_cast<uint16_t>(shdr);
  h.e_shnum = 5;
  h.e_shstrndx = 4;
  elf64_sym syms[3] = {};
  syms[1] = {1, ELF_STB_GLOBAL << 4 | 2, 0, 1, 0, 16};
  syms[2] = {6, ELF_STB_WEAK << 4 | 1, 0, 1, 8, 4};
  elf64_shdr sections[5] = {};
  sections[1] = {1, ELF_SHT_PROGBITS, 6, 0, code_at, code.size(), 0, 0, 4, 0};
  sections[2] = {7, ELF_SHT_SYMTAB, 0, 0, sym_at, 3 * sym, 3, 1, 8, sym};
  sections[3] = {15, ELF_SHT_STRTAB, 0, 0, str_at, str.size(), 0, 0, 1, 0};
  sections[4] = {23, ELF_SHT_STRTAB, 0, 0, shstr_at, shstr.size(), 0, 0, 1, 0};
  return stream_bytes([&](FILE *f) {
    elf_write_any_header(f, &h, elf_class);
    elf_write_bytes(f, shstr.data(), shstr.size());
    elf_write_bytes(f, str.data(), str.size());
    elf_write_bytes(f, code.data(), code.size());
    static const char zeros[8] = {};
    elf_write_bytes(f, zeros, sym_at - (code_at + code.size()));
    genelf_writeXsymbols(f, syms, 3, elf_class);
    genelf_writeXsections(f, sections, 5, elf_class);
  });
}

void elf_seeds() {
  int n = 0;
  for (int elf_class : {32, 64})
    for (bool big : {false, true})
      write_seed("elf_reader_fuzz", n++, object_file(elf_class, big) + std::string("\x00\x01\x40", 3));
  write_seed("elf_reader_fuzz", n++, "!<arch>\n");
}

int no_messages(int, const char *, va_list) { return 0; }

// Configuration text as the writer gives it back, nested and flat; the reader's complaints about
// the sample (an unset macro, the missing include) are not shown.
void config_seeds() {
  gen_message_fn = no_messages;
  gen_raw_message_fn = no_messages;
  const char *text = "# settings\nname = \"a value\"\nsize = 0x40\nlist = { 1, 2, 3 }\n"
                     "block {\n  inner = \"word\"\n  deeper { x = \"${DIR}/x\" }\n}\n%if defined(NAME)\n"
                     "cond = 1\n%else\ncond = 2\n%endif\n%define V 3\nv = ${V}\n%include \"other.cfg\"\n";
  char path[] = "/tmp/seedXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0)
    exit(1);
  if (write(fd, text, strlen(text)) < 0)
    exit(1);
  close(fd);
  int n = 0;
  write_seed("configfile_fuzz", n++, std::string(1, 20) + text);
  for (bool raw : {false, true}) {
    ConfigFile file("seed", nullptr, false);
    file.setRawMode(raw);
    file.setIntLists(true);
    file.parseFile(path);
    std::string written = stream_bytes([&](FILE *f) { file.write(f); });
    write_seed("configfile_fuzz", n++, std::string(1, raw ? 25 : 20) + written);  // int lists, raw
  }
  unlink(path);
  write_seed("configfile_fuzz", n++,
             std::string(1, 1) + "(1 + 2) * 3 << 4 == 0x90 && defined(X) ? f(a, \"b\") : -7 % 3");
  write_seed("configfile_fuzz", n++, std::string(1, 2) + "${DIR}/${A}/${C}/${UNSET}");
  char *quoted = ut_quote_c_string("tab\there \"quote\" back\\slash \x01\x7f");
  write_seed("configfile_fuzz", n++, std::string(1, 3) + quoted);
  gen_free_fn(quoted);
}

// Texts of a few values as the printers give them, and the special forms.
void fp_seeds() {
  int n = 0;
  for (double d : {0.1, -2.5e-300, 1e308, 123456789.0, 4.9e-324}) {
    uint64_t bits;
    memcpy(&bits, &d, 8);
    fpemu_value v{};
    char text[128];
    fp80_from_double(&v, bits);
    fp80_to_text(&v, text, text + sizeof text - 1, 20);
    write_seed("fp_parse_fuzz", n++, text);
    fpwide_from_double(&v, bits);
    fpwide_to_text(&v, text, text + sizeof text - 1, 39);
    write_seed("fp_parse_fuzz", n++, text);
  }
  for (const char *text : {"inf", "-nan", "1.e-4951", "0x1p-16445", "  +12345678901234567890123456789e-40"})
    write_seed("fp_parse_fuzz", n++, text);
}

// The call-back target reads its choices from the end of the input and its texts and byte
// arrays from the front: one seed per request (a well-formed body) and one per call-back row,
// each with a run of filler bytes for the values, long enough for steps that follow.
void callbacks_seeds() {
  int n = 0;
  const std::string filler(800, '\x01');
  for (int32_t id = 0; id < CPUService_REQ_COUNT; ++id)
    write_seed("cpuservice_callbacks_fuzz", n++, filler + std::string{'\x01', static_cast<char>(id), '\x01'});
  for (int row = 0; row < 80; ++row)  // every row of the call table, the first ones twice
    write_seed("cpuservice_callbacks_fuzz", n++, filler + std::string{static_cast<char>(row), '\x00'});
}

// Code images: a small one by hand with every kind of line.
void image_seeds() {
  write_seed("arm_image_fuzz", 0,
             "# seed\nimage 1\nproc 00008000 00008010 1 f\ncode 00008000 00008010 thumb\n"
             "bytes 00008000 80b500af7047\ncode 9000 9008 a32\nbytes 9000 1eff2fe1\n");
  write_seed("arm_image_fuzz", 1, "image 1\r\nbytes fffffffe 0102\n");
}

// Messages of the router for the ServiceRouter dispatcher (choices: id, same tags and log), and
// zone files as a router writes them.
void router_seeds() {
  int n = 0;
  auto seed = [&](int32_t id, const std::function<void(STPMessage &)> &fill) {
    STPMessage m(1, 2, STP_KIND_BINARY, id, 0, 0x22, 0x10001, 1);
    fill(m);
    m.setSequence(2);
    uint32_t header = 0, body = 0;
    const uint8_t *p = m.getPacket(&header, &body);
    for (uint8_t mode : {0, 1})
      write_seed("servicerouter_dispatch_fuzz", n++,
                 std::string(1, static_cast<char>(id)) + std::string(1, static_cast<char>(mode)) +
                     std::string(reinterpret_cast<const char *>(p + header), body));
  };
  auto strings = [](std::initializer_list<const char *> items) {
    StringListRecord list;
    list.count = static_cast<uint32_t>(items.size());
    list.data = gen_new_array<char *>(items.size());
    uint32_t i = 0;
    for (const char *item : items)
      list.data[i++] = item ? gen_strdup(item) : nullptr;
    return list;
  };
  seed(ServiceRouter_REQ_StartPlugin, [&](STPMessage &m) {
    proto_write_struct(m, ServiceRouter_TAG_args, strings({"prog", "-a", nullptr, "", "x", "y", "z"}));
    m.putU4(ServiceRouter_TAG_cookie, 3);
    m.putString(ServiceRouter_TAG_working_dir, "/tmp");
    proto_write_struct(m, ServiceRouter_TAG_envs, strings({"A", "1"}));
  });
  seed(ServiceRouter_REQ_RNBlockReservedEvent, [](STPMessage &m) {
    U4ListRecord rns;
    rns.count = 3;
    rns.data = gen_new_array<uint32_t>(3);
    rns.data[0] = 100, rns.data[1] = 101, rns.data[2] = 102;
    proto_write_struct(m, ServiceRouter_TAG_rn_list, rns);
  });
  seed(ServiceRouter_REQ_ConnectionReplyEvent, [](STPMessage &m) {
    m.putString(ServiceRouter_TAG_serviceName, "Ping");
    m.putU4(ServiceRouter_TAG_localRN, 104);
    m.putU1(ServiceRouter_TAG_wasFound, 1);
    m.putString(ServiceRouter_TAG_error_msg, "");
  });
  seed(ServiceRouter_REQ_PluginId, [](STPMessage &m) { m.putU4(ServiceRouter_TAG_plugin_id, 7); });
  int f = 0;
  for (const char *text :
       {"Port = 4711\nPid = 1\n", "Port = 0x10\nPid = -1\n", "%include \"svc\"\nPort = 1\n"})
    write_seed("servicerouter_zonefile_fuzz", f++, text);
}

// Recorded stops: a small one by hand (the recorder is a Python script).
void snapshot_seeds() {
  write_seed("arm_snapshot_fuzz", 0,
             "# seed\nsnapshot s\nos linux\narchclass 0\nreg 13 0x1000\nreg 15 0x8000\n"
             "special adrStartHigh 0x8000\nsection 0x8000 0x8010 .text\n"
             "proc 0x8000 0x8010 thumb 0 debug 1 framesize 4 rsm 0x4800 fsm 0x0 rso -4 main\noffset 8 11\n"
             "mem 0x00008000 00482de90db0a0e1\nmem 0x00008008 0088bde8\nmem 0x00001000 0000000004800000\n"
             "frame 0 pc 0x8000 sp 0x1000 r11 0x0 cfa 0x1000 kind normal\nend\n");
  write_seed("arm_snapshot_fuzz", 1, "snapshot t\nmem 0xfffffffe 0102\nmem 0xfffffff0 00\nend\n");
}

}  // namespace

// Layouts as a debugger describes them: an aggregate of floats, an array, a vector, a union.
void type_layout_seeds() {
  const char *layouts[] = {
      (R"({"bt":12,"size":16,"members":[{"bt":10,"size":4},{"bt":10,"size":4,"offset":4},)"
       R"({"bt":10,"size":8,"offset":8,"tq":[3]}]})"),
      R"({"bt":12,"size":16,"members":[{"bt":12,"size":16,"tq":[3],"members":[{"bt":11,"size":8}]}]})",
      R"({"bt":13,"size":16,"members":[{"bt":20,"size":16},{"bt":11,"size":8,"bitsOffset":0,"bitsWidth":3}]})",
  };
  int n = 0;
  for (const char *text : layouts)
    write_seed("type_layout_fuzz", n++, text);
}

// An option table of three names, then option-file lines and argument words.
void option_seeds() {
  std::string table = front_text("armDisableLinuxStackWalking") + front_text("second") + front_text("3");
  write_seed("cpusvc_options_fuzz", 0,
             table + "# comment\narmdisablelinuxstackwalking 1\r\n1 -0\r2 4294967296\n-X1\n-Zsecond\n3 1\n" +
                 back_bytes({3, 0, 0, 0}));
}

// The decoder targets take their choices from the end: the word (or halfword pair) last, in
// little-endian order, the address before it, then the modes (zero bytes: fetch or print
// mode, core 0, no opcode column, a one-byte buffer that the fuzzer widens).
void arm_seeds() {
  auto le = [](uint32_t v) {
    std::string b;
    for (int i = 0; i < 4; ++i)
      b += static_cast<char>(v >> 8 * i);
    return b;
  };
  int n = 0;
  for (uint32_t word : {0xE3A00001u, 0xE59F0004u, 0xEBFFFFFEu, 0xE92D4010u, 0xEE300A01u, 0xEF000000u,
                        0xF57FF05Fu, 0xE7F000F0u})
    write_seed("arm_a32_fuzz", n++, std::string("\xff\x00\x00\x01", 4) + le(0x8000) + le(word));
  n = 0;
  // 16-bit pairs (movs, push, b), and 32-bit ones: bl, ldr.w, vmov.
  for (uint32_t pair : {0x21012001u, 0xBF00B510u, 0xE7FEE7FEu, 0xF800F000u, 0x0004F8DFu, 0x0A10EE00u})
    write_seed("arm_thumb_fuzz", n++,
               std::string("\xff\x00\x00\x00\x00\x00\x01\x02", 8) + le(0x8000) + le(pair));
}

void text_target_seeds() {
  int n = 0;
  for (const char *text :
       {"{\"a\": [1, 2.5e3, -0], \"b\": {\"c\": null, \"d\": true}}", "[\"\\u00e9\\n\", false, {}]",
        "  12345678901234567890 ", "{\"key\": \"value\", \"key\": 1}"})
    write_seed("json_parse_fuzz", n++, text);
  n = 0;
  const char *lines[] = {"CPUENUM(200, mychip, \"My Chip\", 13)", "CPUCORE(2, arm7tm, \"ARM 7tm\", 1, 25)",
                         "CPUENUM(010,n,\"say \\\"q\\\"\",0x7)", "# CPUENUM(1, a, \"A\", 2)"};
  for (const char *line : lines)
    write_seed("cpumapping_line_fuzz", n++, line);
  write_seed("cpumapping_file_fuzz", 0, std::string(lines[0]) + "\n" + lines[1] + "\n" + lines[3] + "\n");
  write_seed("cpumapping_file_fuzz", 1,
             "CPUCORE(300, c1, \"Core one\", 40, 301)\r\nCPUCORE(301, c2, \"Core two\", 41, 0)\r\n");
}

// Calls of random choices, with homogeneous layouts at the front for the raw-text picks.
void proc_call_seeds() {
  const char *layouts[] = {
      R"({"size":16,"bt":12,"members":[{"size":8,"offset":0,"bt":11},{"size":8,"offset":8,"bt":11}]})",
      (R"({"size":12,"bt":12,"members":[{"size":4,"offset":0,"bt":10},{"size":4,"offset":4,"bt":10},)"
       R"({"size":4,"offset":8,"bt":10}]})"),
      R"({"size":32,"bt":12,"members":[{"size":16,"offset":0,"bt":45},{"size":16,"offset":16,"bt":45}]})",
  };
  std::string texts;
  for (const char *layout : layouts)
    texts += front_text(layout);
  std::mt19937 rng(34);
  for (int n = 0; n < 8; ++n)
    write_seed("arm_proc_call_fuzz", n, texts + back_bytes(choices(rng, 300)));
}

// A library's list of two instructions for one call, through the decoders' text and directly.
void cpuinfo_seeds() {
  std::string texts = front_text("add r0, r1, #0x1f <lbl_x>") + front_text("e281001f") +
                      front_text("ldr r0, [pc, #0x10] (sym)");
  int n = 0;
  for (uint8_t viaText : {1, 0}) {
    std::vector<uint8_t> choices = {1, 3, 5, 0, 0, 0x80, 0, 0xe2, 0x81, 0, 0x1f, viaText, viaText, 15, 1, 0};
    for (uint8_t b : {2, 1, 6, 1, 1, 0, 12, 6, 1, 0})
      choices.push_back(b);
    write_seed("dis_cpuinfo_fuzz", n++, texts + back_bytes(choices));
  }
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  out_dir = argv[1];
  mkdir(out_dir.c_str(), 0755);
  stp_seeds();
  bytebuffer_seeds();
  text_seeds();
  path_seeds();
  gadr_seeds();
  argument_file_seeds();
  transport_seeds();
  record_seeds();
  elf_seeds();
  config_seeds();
  fp_seeds();
  callbacks_seeds();
  arm_seeds();
  text_target_seeds();
  type_layout_seeds();
  option_seeds();
  proc_call_seeds();
  image_seeds();
  cpuinfo_seeds();
  router_seeds();
  snapshot_seeds();
  return 0;
}
