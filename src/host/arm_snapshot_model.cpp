#include "host/arm_snapshot_model.h"

#include <stdio.h>

#include <algorithm>

namespace {

// The debugger's own reading of a save layout (not the service's code, so that a fault of one
// cannot hide behind the other): one 4-byte slot from rso for each VFP number 245-276 and
// 481-512 whose double register is in the VFP mask, then each core register in the core mask.
bool in_layout(const ArmSnapshotProc &p, uint32_t n) {
  if (n <= 15)
    return (p.rsm >> n) & 1;
  if (n >= 245 && n <= 276)
    return (p.fsm >> ((n - 245) / 2)) & 1;
  return n >= 481 && n <= 512 && ((p.fsm >> (16 + (n - 481) / 2)) & 1);
}

bool slot_offset(const ArmSnapshotProc &p, uint32_t reg, int32_t *offset) {
  if (!in_layout(p, reg) || p.rso > 0 || p.rso < -1023)
    return false;
  static const uint32_t runs[3][2] = {{245, 276}, {481, 512}, {0, 15}};
  int64_t off = p.rso;
  for (const auto &run : runs)
    for (uint32_t n = run[0]; n <= run[1]; n++) {
      if (off > 0)
        return false;
      if (n == reg) {
        *offset = static_cast<int32_t>(off);
        return true;
      }
      off += in_layout(p, n) ? 4 : 0;
    }
  return false;
}

}  // namespace

void arm_snapshot_to_model(const ArmSnapshot &snap, ArmTargetModel *model) {
  model->memoryRuns = snap.memory;
  for (const auto &r : snap.regs)
    model->reg(static_cast<uint16_t>(r.first), r.second);
  for (const ArmSnapshotProc &p : snap.procs) {
    model->proc(p.start, p.end, p.name, p.thumb || snap.bareMetal ? 1 : 0);
    ModelProc &m = model->procs.back();
    m.hasDebugInfo = p.debug;
    m.rsm = p.rsm;
    m.fsm = p.fsm;
    m.rso = p.rso;
    m.frameSize = p.frameSize;
    m.stackOffsets = p.offsets;
  }
  for (const ArmSnapshotSection &s : snap.sections)
    model->sections[s.name] = {s.start, s.end};
  model->specials[1] = snap.adrStartHigh;
  auto pc = snap.regs.find(15), sp = snap.regs.find(13);
  if (pc != snap.regs.end())
    model->pc = pc->second;
  if (sp != snap.regs.end())
    model->sp = sp->second;
  model->cpuMinorSeries = snap.archClass;
  model->rmtOsMinorType = snap.bareMetal ? 0 : 1;
}

bool arm_walked_frame_reg(const ArmSnapshot &snap, const std::vector<ArmWalkedFrame> &walk,
                          const ArmWalkedFrame &callee, uint32_t reg,
                          const std::function<bool(uint32_t level, uint32_t reg, uint32_t *value)> &regAt,
                          uint32_t *value) {
  uint32_t level = ~0u;
  for (const ArmWalkedFrame &f : walk) {
    if (f.level != level) {
      level = f.level;
      if (!regAt(level, reg, value))
        return false;
    }
    if (f.pc == callee.pc && f.sp == callee.sp && f.level == callee.level)
      return true;
    const ArmSnapshotProc *p = snap.procAt(f.pc);
    int32_t off;
    if (p && p->debug && f.pc != p->start && slot_offset(*p, reg, &off) && !snap.readU32(f.fp + off, value))
      return false;
  }
  return false;
}

std::vector<ArmSnapshotFrame> arm_snapshot_reference_frames(const ArmSnapshot &snap) {
  std::vector<ArmSnapshotFrame> out;
  for (const ArmSnapshotFrame &f : snap.frames)
    if (!(snap.bareMetal && f.pc >= 0xffffffe0u))
      out.push_back(f);
  while (!out.empty() && out.back().pc == 0)
    out.pop_back();
  return out;
}

std::string arm_snapshot_differences(const ArmSnapshot &snap, const std::vector<ArmWalkedFrame> &walk) {
  std::vector<ArmSnapshotFrame> ref = arm_snapshot_reference_frames(snap);
  std::string table;
  char line[200];
  for (size_t i = 0; i < std::max(ref.size(), walk.size()); i++) {
    const ArmWalkedFrame *f = i < walk.size() ? &walk[i] : nullptr;
    const ArmSnapshotFrame *g = i < ref.size() ? &ref[i] : nullptr;
    if (f && g && f->pc == g->pc && f->sp == g->sp && f->csp == g->r11 &&
        (f->virtualFp || f->fp == g->cfa - 4))
      continue;
    snprintf(line, sizeof line,
             "  #%-3zu ours pc %08x sp %08x r11 %08x fp %08x%s | gdb pc %08x sp %08x r11 %08x cfa %08x\n", i,
             f ? f->pc : 0, f ? f->sp : 0, f ? f->csp : 0, f ? f->fp : 0, f && f->virtualFp ? "v" : " ",
             g ? g->pc : 0, g ? g->sp : 0, g ? g->r11 : 0, g ? g->cfa : 0);
    table += line;
  }
  return table;
}
