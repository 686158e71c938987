#include "snapshot_target.h"

#include <dirent.h>

#include <algorithm>

#include "host/arm_snapshot_model.h"

SnapshotTarget::SnapshotTarget(const ArmSnapshot &snap) : snap_(snap) {
  config_.archClass = snap.archClass;
  config_.osMinorType = snap.bareMetal ? 0 : 1;
  config_.genericSavedStates = config_.discontinuityReasons = true;
}

ArmSpecials SnapshotTarget::specials() {
  ArmSpecials s;
  s.adrStartHigh = snap_.adrStartHigh;
  return s;
}

ArmProc SnapshotTarget::procInfo(uint32_t address, bool) {
  ArmProc p;
  const ArmSnapshotProc *sp = snap_.procAt(address);
  if (!sp)
    return p;
  p.found = true;
  p.procAdr = sp->start;
  p.procEndAdr = sp->end;
  p.hasFrameSize = p.hasDebugInfo = sp->debug;
  p.rsm = sp->rsm;
  p.fsm = sp->fsm;
  p.rso = sp->rso;
  p.frameSize = sp->frameSize;
  p.name = sp->name;
  return p;
}

bool SnapshotTarget::stackOffsetReg(const ArmProc &proc, uint32_t pc, uint32_t *reg) {
  const ArmSnapshotProc *sp = snap_.procAt(proc.procAdr);
  bool found = false;
  if (sp)
    for (const auto &o : sp->offsets)
      if (o.first <= pc - proc.procAdr) {
        *reg = o.second;
        found = true;
      }
  return found;
}

int SnapshotTarget::hasReadAccess(uint32_t address) {
  uint8_t b;
  return snap_.read(address, 1, &b) ? 1 : 0;
}

bool SnapshotTarget::readU32(uint32_t address, uint32_t, uint32_t *value) {
  loudReads += !quiet_;
  return snap_.readU32(address, value);
}

bool SnapshotTarget::readU16(uint32_t address, uint32_t, uint32_t *value) {
  loudReads += !quiet_;
  return snap_.readU16(address, value);
}

bool SnapshotTarget::reg0(uint32_t reg, uint32_t *value) const {
  auto it = snap_.regs.find(reg);
  if (it == snap_.regs.end())
    return false;
  *value = it->second;
  return true;
}

bool SnapshotTarget::getReg(uint32_t reg, uint32_t level, uint32_t *value) {
  loudReads += !quiet_;
  if (level == 0)
    return reg0(reg, value);
  if (level > pushed_.size() || reg > 15)
    return false;
  *value = pushed_[level - 1][reg];
  return true;
}

bool SnapshotTarget::isThumbAt(uint32_t address) {
  if (snap_.bareMetal)
    return true;
  const ArmSnapshotProc *p = snap_.procAt(address);
  return p && p->thumb;
}

bool SnapshotTarget::fetchInst(uint32_t address, bool thumb, uint32_t *word) {
  if (!thumb)
    return readU32(address, kArmSpaceCode, word);
  uint32_t lo, hi = 0;
  if (!readU16(address, kArmSpaceCode, &lo))
    return false;
  readU16(address + 2, kArmSpaceCode, &hi);
  *word = lo | hi << 16;
  return true;
}

int SnapshotTarget::fAtCall(uint32_t address) {
  ArmDecodedInst d;
  if (!arm_frame_decode_at(*this, address, &d))
    return -100;
  return d.instClass == ARM_CLASS_BL || d.instClass == ARM_CLASS_BLX_IMM || d.instClass == ARM_CLASS_BLX_REG;
}

uint32_t SnapshotTarget::callAdrFReturnPc(uint32_t address) {
  for (uint32_t back : {4u, 2u})
    if (fAtCall(address - back) == 1)
      return address - back;
  return kArmInvalidAdr;
}

int SnapshotTarget::matchSigreturn(uint32_t address, const ArmProc *proc, bool firstOnly, int *kind) {
  static const struct {
    uint32_t count, words[3];
    bool thumb;
    int kind;
  } rows[] = {{2, {0xe3a07077, 0xef000000}, false, 1},
              {2, {0xe3a070ad, 0xef000000}, false, 2},
              {3, {0xf04f, 0x0777, 0xdf00}, true, 1},
              {3, {0xf04f, 0x07ad, 0xdf00}, true, 2}};
  *kind = 0;
  if (config_.osMinorType != 1)
    return 0;
  if (proc && proc->found && proc->name.rfind("__default_sa_restorer", 0) != 0 &&
      proc->name.rfind("__default_rt_sa_restorer", 0) != 0)
    return 0;
  bool thumb = isThumbAt(address);
  uint32_t size = thumb ? 2 : 4, v;
  auto read = [&](uint32_t a, uint32_t *out) {
    return thumb ? snap_.readU16(a, out) : snap_.readU32(a, out);
  };
  if (!read(address, &v))
    return -100;
  for (const auto &row : rows) {
    if (row.thumb != thumb)
      continue;
    for (uint32_t i = 0; i < (firstOnly ? 1 : row.count); i++) {
      if (row.words[i] != v)
        continue;
      uint32_t start = address - i * size, w;
      bool all = true;
      for (uint32_t j = 0; j < row.count && all; j++)
        all = read(start + j * size, &w) && w == row.words[j];
      if (all) {
        *kind = row.kind;
        return 1;
      }
    }
  }
  return 0;
}

bool SnapshotTarget::sectionName(uint32_t address, std::string *name) {
  const ArmSnapshotSection *s = snap_.sectionAt(address);
  if (!s)
    return false;
  *name = s->name;
  return true;
}

bool SnapshotTarget::isCurrentCntx(const ArmFrame &frame) {
  uint32_t pc = 0, sp = 0;
  return reg0(15, &pc) && reg0(13, &sp) && frame.pc == pc && frame.sp == sp &&
         frame.genericSavedStateLevel == 0;
}

int SnapshotTarget::doReg(uint32_t reg, const ArmFrame &callee, uint32_t *value) {
  doRegCalls++;
  if (!walked)
    return 0;
  std::vector<ArmWalkedFrame> walk;
  for (const ArmFrame &f : *walked)
    walk.push_back({f.pc, f.sp, f.fp, f.genericSavedStateLevel});
  auto regAt = [this](uint32_t level, uint32_t r, uint32_t *v) { return getReg(r, level, v); };
  return arm_walked_frame_reg(snap_, walk, {callee.pc, callee.sp, callee.fp, callee.genericSavedStateLevel},
                              reg, regAt, value)
             ? 1
             : 0;
}

int SnapshotTarget::pushGenericSavedState(const uint32_t regs[16]) {
  pushed_.emplace_back(regs, regs + 16);
  return 1;
}

bool SnapshotTarget::setQuiet(bool on) {
  bool previous = quiet_;
  quiet_ = on;
  return previous;
}

ArmFrame SnapshotTarget::firstFrame() const {
  ArmFrame f;
  reg0(15, &f.pc);
  reg0(13, &f.sp);
  reg0(11, &f.csp);
  if (snap_.archClass != 9)
    reg0(40, &f.psr);
  return f;
}

std::vector<std::string> snapshot_files() {
  std::vector<std::string> files;
  if (DIR *d = opendir(ARM_SNAPSHOT_DIR)) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".snap") == 0)
        files.push_back(std::string(ARM_SNAPSHOT_DIR) + "/" + n);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void put_words(ArmSnapshot *snap, uint32_t address, const std::vector<uint32_t> &words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; i++)
      bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  snap->memory[address] = bytes;
}

ArmSnapshot code_snapshot(uint32_t address, const std::vector<uint32_t> &words, const char *name) {
  ArmSnapshot snap;
  snap.name = name;
  put_words(&snap, address, words);
  ArmSnapshotProc p;
  p.start = address;
  p.end = address + 4 * static_cast<uint32_t>(words.size());
  p.debug = true;
  p.name = name;
  snap.procs.push_back(p);
  return snap;
}
