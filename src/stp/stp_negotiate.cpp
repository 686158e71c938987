// STPSpecClass negotiation and the other control messages: NEGOTIATE tells the peer this side's
// role, field names and receive table, and maps the peer's onto this side's (the tag map and the
// send ids); INTERFACE exchanges the field descriptors; SYNC is a rendezvous.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "stp/stp_ascii.h"
#include "stp/stp_specclass.h"

namespace {

// Log calls format this with %s, so a null group name is replaced by readable text before it gets
// there.
const char *group_or_null(const char *name) { return name ? name : "NULL groupName"; }
const char *or_empty(const char *text) { return text ? text : ""; }

// Byte order of a NUL-terminated name and a counted word.
int compare_word(const char *name, const char *word, uint32_t length) {
  // memcmp compares the shared length as unsigned bytes, and the lengths decide a tie: "ab"
  // against the counted word "abc" matches for 2 bytes and gives -1. The merge passes below rely
  // on names ascending in exactly this order on both sides.
  size_t own = strlen(name);
  int c = memcmp(name, word, own < length ? own : length);
  if (c != 0)
    return c;
  return own < length ? -1 : own > length ? 1 : 0;
}

// Tells whether the last ascii step really consumed the given bracket, by looking at the byte
// before the read position. The test against the body start keeps at[-1] inside the body.
bool just_passed(const STPMessage *message, char bracket) {
  const char *at = asciiReadPos(message);
  return at && at > asciiBody(message) && at[-1] == bracket;
}

// Enters the list item `name`; false when it is missing or malformed.
bool enter_list(STPMessage *message, const char *name, const char **saved, int32_t *count) {
  // On a false return from here *saved and *count are not set, so callers must not leave the list
  // or use the declared count.
  const char *value = asciiFindField(message, name);
  if (!value || (*value != '(' && *value != '['))
    return false;
  *count = asciiEnterArrayHere(message, saved);
  return just_passed(message, '[');
}

bool leave_list(STPMessage *message, const char *saved) {
  // The bracket check fails when the list was not closed where the reader ended up.
  asciiLeaveArray(message, saved);
  return just_passed(message, ']');
}

}  // namespace

// ---- NEGOTIATE ----

void STPSpecClass::sendNegotiate(bool flush, RetryHandler *, STPError *error) {
  // The reference keeps this object alive until release, whatever the transport calls do to other
  // references meanwhile.
  addRef();
  if (!transport) {
    stp_error_set(error, STP_ERROR_STATE, "[sendNegotiate]: cannot send with NULL transport");
  } else if (!sendUp) {
    stp_error_set(error, STP_ERROR_IO, "[sendNegotiate]: virtual connection is down");
  } else {
    STPMessage *m =
        STPTransport::newRequestMessage(static_cast<uint32_t>(localRN), static_cast<uint32_t>(remoteRN),
                                        STP_KIND_CONTROL, CTL_MID_NEGOTIATE, STP_FLAG_ONE_WAY);
    asciiPutToken(m, "name", role);
    asciiPutString(m, "vstamp", vstamp);
    asciiPutU4(m, "flags", static_cast<uint32_t>(flags));
    // Names go out in table order, and a name's position is the index the peer stores in its
    // tagMap. The table must therefore be ascending, as the peer matches it in a single pass.
    asciiBeginNamedArray(m, "tags", tagCount);
    for (int32_t i = 0; i < tagCount; ++i)
      asciiPutBareToken(m, tags[i]);
    asciiEndArray(m);
    asciiBeginNamedArray(m, "msgs", receiveCount);
    for (int32_t i = 0; i < receiveCount; ++i) {
      asciiBeginStruct(m);
      // This is the id the peer will put in its own send table for the message of this name.
      asciiPutU4(m, "id", static_cast<uint32_t>(receiveTable[i].id));
      asciiPutToken(m, "name", receiveTable[i].name);
      asciiPutU4(m, "flags", receiveTable[i].flags);
      asciiEndStruct(m);
    }
    asciiEndArray(m);
    if (flush) {
      ++busy;
      transport->sendAndFlush(m, 1, error);
      --busy;
    } else {
      transport->enqueueMessage(m);
      stp_error_copy(error, transport->getError());
    }
    // The message still belongs to this function after either way of sending, so it is deleted
    // here in both cases.
    delete m;
  }
  release();
}

bool STPSpecClass::handleNegotiate(STPMessage *message) {
  STPLog *log = stp_log_if_read(receiveLog);
  if (log) {
    log->logStart(this);
    log->appendf("RECV: CTL_MID_NEGOTIATE from service %s. localRN: 0x%x, remoteRN: 0x%x: ",
                 group_or_null(groupName), localRN, remoteRN);
  }
  uint32_t length = 0;
  // The token is counted and lies in the message, so it is copied before being kept; the previous
  // copy is freed, which lets a later NEGOTIATE replace the first.
  const char *name = asciiGetToken(message, "name", &length);
  gen_free_fn(peerName);
  peerName = gen_strndup(name, length);
  gen_free_fn(peerVstamp);
  peerVstamp = asciiGetString(message, "vstamp");
  peerFlags = static_cast<int32_t>(asciiGetU4(message, "flags"));
  if (log) {
    log->appendf("name: \"%s\", vstamp: \"%s\", flags: %d\n", peerName, or_empty(peerVstamp), peerFlags);
    log->logEnd(this);
  }
  bool ok = true;
  mergePeerTags(message, &ok);
  if (ok)
    mergePeerMessages(message, &ok);
  // A malformed message also turns an earlier success back to false. What was merged before the
  // error stays: peerName and part of tagMap may be new while the send ids are still the old ones.
  negotiated = ok;
  return ok;
}

// One merge pass over the peer's ascending field names and this side's.
void STPSpecClass::mergePeerTags(STPMessage *message, bool *ok) {
  // Own names the peer does not list keep -1. With own names a, c and peer names a, b, c, the pass
  // leaves tagMap as 0, 2.
  for (int32_t j = 0; j < tagCount; ++j)
    tagMap[j] = -1;
  const char *saved;
  int32_t declared;
  if (!enter_list(message, "tags", &saved, &declared)) {
    *ok = false;
    return;
  }
  int32_t i = 0, j = 0;
  for (; asciiNextValue(message) != nullptr; ++i) {
    // Taking the word moves the cursor past it, so leaving the list finds "]" at once.
    uint32_t n = 0;
    const char *word = asciiNextWord(message, &n);
    // An empty word matches nothing but still advances i, so the later indexes stay equal to the
    // peer's positions.
    if (n == 0)
      continue;
    // A name given twice meets the same own name again: the later peer index wins.
    for (; j < tagCount; ++j) {
      int c = compare_word(tags[j], word, n);
      if (c == 0)
        tagMap[j] = i;
      // Own name j stays current when it is equal to or greater than the word, since the next peer
      // word may still match it; smaller own names are passed for good.
      if (c >= 0)
        break;
    }
  }
  // The number of items read must equal the count the peer declared.
  if (!leave_list(message, saved) || i != declared)
    *ok = false;
}

// One merge pass over the peer's ascending receive table and this side's send table.
void STPSpecClass::mergePeerMessages(STPMessage *message, bool *ok) {
  // The extra table holds peer messages this side has no send row for. It is emptied before the
  // list is read, so a malformed message leaves it valid and without rows from the previous
  // negotiation.
  for (int32_t e = 0; e < extraCount; ++e)
    gen_free_fn(const_cast<char *>(extraTable[e].name)),
        gen_free_fn(const_cast<char *>(extraTable[e].descriptor));
  gen_free_fn(extraTable);
  extraTable = nullptr;
  extraCount = 0;
  const char *saved;
  int32_t declared;
  if (!enter_list(message, "msgs", &saved, &declared)) {
    *ok = false;
    return;
  }
  int32_t k = 0, groups = 0;
  for (; asciiNextValue(message) != nullptr; ++groups) {
    const char *inner;
    asciiEnterStructHere(message, &inner);
    if (!just_passed(message, '{')) {
      *ok = false;
      break;
    }
    // The three fields are read before the closing brace is checked, but nothing is stored until
    // the whole group has proved well formed.
    int32_t id = static_cast<int32_t>(asciiGetU4(message, "id"));
    uint32_t length = 0;
    const char *name = asciiGetToken(message, "name", &length);
    uint32_t rowFlags = asciiGetU4(message, "flags");
    asciiLeaveStruct(message, inner);
    if (!just_passed(message, '}')) {
      *ok = false;
      break;
    }
    if (length == 0)
      continue;
    // Two messages under one id are both taken; a name given twice finds its row once and goes
    // to the extra table the second time.
    bool found = false;
    // k moves forward through the whole list. With send rows a, c, d and peer names a, b, d: a
    // takes its id, b stops at c and becomes an extra row, then c gets -1 and d takes its id.
    while (k < sendCount) {
      int c = compare_word(sendTable[k].name, name, length);
      if (c > 0)
        break;
      if (c == 0) {
        sendTable[k].id = id;
        sendTable[k].flags = rowFlags;
        ++k;
        found = true;
        break;
      }
      // This row sorts before the peer's current name, so no later name can match it: the peer
      // does not receive this message.
      sendTable[k++].id = -1;
    }
    if (!found)
      addExtra(name, length, id, rowFlags);
  }
  for (; k < sendCount; ++k)
    sendTable[k].id = -1;
  // After an error the cursor may stand inside a broken group, so leaving the list is not tried.
  if (!*ok || !leave_list(message, saved) || groups != declared)
    *ok = false;
}

void STPSpecClass::addExtra(const char *name, uint32_t length, int32_t id, uint32_t rowFlags) {
  // The table grows by one row per call, the byte count being checked for overflow. Rows are
  // appended in the peer's order, and findInTables needs them ascending. The descriptor stays null
  // until requestInterface fills it.
  size_t bytes = gen_checked_product(static_cast<size_t>(extraCount) + 1, sizeof(STPMessageDesc));
  extraTable = static_cast<STPMessageDesc *>(gen_realloc_fn(extraTable, static_cast<ptrdiff_t>(bytes)));
  extraTable[extraCount++] = {gen_strndup(name, length), nullptr, id, rowFlags};
}

// Waits for a flag that a control handler sets: handleNegotiate for negotiated, handleSync for
// syncPending. A flag already set ends the wait at once. With a retry handler, retryOp decides
// when to give up; without one, the loop services the transport until the flag is set or the
// transport has an error, with no time limit overall.
void STPSpecClass::waitUntil(bool *flag, RetryHandler *retry, STPError *error) {
  ++busy;
  if (retry)
    retry->start();
  while (!*flag) {
    if (retry) {
      if (!retry->retryOp()) {
        stp_error_set(error, STP_ERROR_TIMEOUT, "awaitNegotiate: timed out waiting for reply.");
        break;
      }
      retry->wait();
      continue;
    }
    // A transport closed for bad input keeps its reason; servicing it would replace it.
    if (transport->isDown() && transport->getError()->code != 0) {
      stp_error_copy(error, transport->getError());
      break;
    }
    transport->serviceOnce(STPTransport::SERVICE_TIMEOUT_MS, error);
    if (transport->getError()->code != 0)
      break;
  }
  if (retry)
    retry->finish();
  --busy;
}

void STPSpecClass::awaitTags(RetryHandler *retry, STPError *error) {
  addRef();
  if (!transport) {
    stp_error_set(error, STP_ERROR_STATE, "[awaitTags]: cannot receive tags on NULL transport");
  } else if (!receiveUp) {
    stp_error_set(error, STP_ERROR_IO, "[awaitTags]: virtual connection is down");
  } else {
    // The peer comes first here and this side second, the reverse of the messages sent, because
    // these are packets coming in. This precedes the wait, and negotiated is not cleared, so a
    // NEGOTIATE handled earlier satisfies it.
    transport->deliverUnclaimed(static_cast<uint32_t>(remoteRN), static_cast<uint32_t>(localRN),
                                STP_KIND_CONTROL);
    waitUntil(&negotiated, retry, error);
  }
  release();
}

void STPSpecClass::negotiate(RetryHandler *retry, STPError *error) {
  // The result of the send is read back from the error, so one is needed even when the caller
  // passes null.
  STPError *e = error ? error : &m_ownError;
  stp_error_clear(e);
  // Both ends can run this at the same time: the message is one-way and flushed before waiting, so
  // neither end needs the other to answer first.
  sendNegotiate(true, retry, e);
  if (e->code == STP_ERROR_NONE)
    awaitTags(retry, e);
}

// Sets up identity maps without exchanging anything. This holds only if the peer has the same
// field names in the same order and its message ids equal the positions in this send table.
void STPSpecClass::assumeSameInterface() {
  for (int32_t i = 0; i < tagCount; ++i)
    tagMap[i] = i;
  for (int32_t k = 0; k < sendCount; ++k)
    sendTable[k].id = k;
  negotiated = true;
}

// ---- INTERFACE ----

bool STPSpecClass::handleInterface(STPMessage *, STPMessage *reply) {
  if (STPLog *log = stp_log_if_read(receiveLog)) {
    log->logStart(this);
    log->appendf("RECV: %s: localRN: 0x%x, remoteRN: 0x%x. Got CTL_MID_INTERFACE\n", group_or_null(groupName),
                 localRN, remoteRN);
    log->logEnd(this);
  }
  if (!reply)
    return true;
  // Rows carry no id; the requester matches them by name, in one pass, so they must go out in the
  // ascending order of the receive table.
  asciiBeginNamedArray(reply, "msgs", receiveCount);
  for (int32_t i = 0; i < receiveCount; ++i) {
    asciiBeginStruct(reply);
    asciiPutToken(reply, "name", receiveTable[i].name);
    asciiPutRawQuoted(reply, "fmt", or_empty(receiveTable[i].descriptor));
    asciiEndStruct(reply);
  }
  asciiEndArray(reply);
  if (STPLog *log = stp_log_if_read(sendLog)) {
    log->logStart(this);
    log->appendf("SEND: msgs:(%d)[", receiveCount);
    for (int32_t i = 0; i < receiveCount; ++i)
      log->appendf("{ name:%s fmt:\"%s\"  } ", receiveTable[i].name, or_empty(receiveTable[i].descriptor));
    log->append(" ] ");
    log->logEnd(this);
  }
  return true;
}

// A merge lookup: the send table from *sendFrom on, then the extra table from *extraFrom on.
STPMessageDesc *STPSpecClass::findInTables(const char *name, uint32_t length, int32_t *sendFrom,
                                           int32_t *extraFrom) {
  // The cursors advance only on a match, so a miss costs no rows. With send rows a, c and extra
  // row b, the names a, b, c give send row 0, extra row 0 and send row 1. A matched row is not
  // offered again.
  for (int32_t k = *sendFrom; k < sendCount; ++k) {
    int c = compare_word(sendTable[k].name, name, length);
    if (c > 0)
      break;
    if (c == 0) {
      *sendFrom = k + 1;
      return &sendTable[k];
    }
  }
  for (int32_t e = *extraFrom; e < extraCount; ++e) {
    int c = compare_word(extraTable[e].name, name, length);
    if (c > 0)
      break;
    if (c == 0) {
      *extraFrom = e + 1;
      return &extraTable[e];
    }
  }
  return nullptr;
}

void STPSpecClass::requestInterface(RetryHandler *retry, STPError *error) {
  // This check comes before addRef, so the early return has no reference to give back.
  if (!transport) {
    stp_error_set(error, STP_ERROR_STATE, "Attempted send on NULL transport.");
    return;
  }
  addRef();
  STPMessage *request =
      STPTransport::newRequestMessage(static_cast<uint32_t>(localRN), static_cast<uint32_t>(remoteRN),
                                      STP_KIND_CONTROL, CTL_MID_INTERFACE, STP_FLAG_REPLY_WANTED);
  ++busy;
  uint32_t sequence = transport->sendMessage(request, retry, error);
  --busy;
  delete request;
  STPMessage *reply = nullptr;
  // Sequence numbers are never 0, so 0 means the request was not sent and there is no reply to
  // wait for.
  if (sequence) {
    ++busy;
    reply = transport->awaitResponse(sequence, retry, nullptr, error);
    --busy;
  }
  if (reply) {
    const char *saved;
    int32_t declared, groups = 0, sendFrom = 0, extraFrom = 0;
    bool ok = enter_list(reply, "msgs", &saved, &declared);
    for (; ok && asciiNextValue(reply) != nullptr; ++groups) {
      const char *inner;
      asciiEnterStructHere(reply, &inner);
      ok = just_passed(reply, '{');
      uint32_t length = 0, fmtLength = 0;
      const char *name = asciiGetToken(reply, "name", &length);
      const char *fmt = asciiGetQuoted(reply, "fmt", &fmtLength);
      asciiLeaveStruct(reply, inner);
      ok = ok && just_passed(reply, '}');
      // name and fmt were read before the braces were judged; a broken group is dropped here, and
      // ok then ends the loop.
      if (!ok || length == 0)
        continue;
      STPMessageDesc *row = findInTables(name, length, &sendFrom, &extraFrom);
      if (!row)
        continue;
      // A missing fmt is stored as an empty string, so a matched row gets a non-null descriptor.
      char *copy = gen_strndup(fmt ? fmt : "", fmt ? fmtLength : 0);
      // Ownership differs by table. For a send row the heap copy is owned by the parallel
      // sendDescriptors slot, so the slot's old text is freed and not the row's pointer. An extra
      // row owns its descriptor itself.
      if (row >= sendTable && row < sendTable + sendCount) {
        char *&slot = sendDescriptors[row - sendTable];
        gen_free_fn(slot);
        slot = copy;
      } else {
        gen_free_fn(const_cast<char *>(row->descriptor));
      }
      row->descriptor = copy;
    }
    ok = ok && leave_list(reply, saved) && groups == declared;
    // Descriptors stored from groups before the error remain in place; only interfaceReceived
    // tells that the whole reply was accepted.
    if (ok)
      interfaceReceived = true;
    else
      badPeer();
    delete reply;
  }
  release();
}

// ---- SYNC ----

void STPSpecClass::sync(RetryHandler *retry, STPError *error) {
  addRef();
  STPMessageDesc row = {"__synchronize", "", CTL_MID_SYNC, STP_ROW_ONE_WAY | STP_ROW_NOT_LOGGED};
  // The control message is built and queued only if send returns true for this row, which lives on
  // the stack for the length of the call.
  if (send(&row, false, nullptr, nullptr, error)) {
    STPMessage *m =
        STPTransport::newRequestMessage(static_cast<uint32_t>(localRN), static_cast<uint32_t>(remoteRN),
                                        STP_KIND_CONTROL, CTL_MID_SYNC, STP_FLAG_ONE_WAY);
    if (STPLog *log = stp_log_if_read(sendLog)) {
      log->logStart(this);
      log->appendf("SEND: %s localRN: 0x%x, remoteRN: 0x%x. Sending CTL_MID_SYNC\n", group_or_null(groupName),
                   localRN, remoteRN);
      log->logEnd(this);
    }
    transport->enqueueMessage(m);
    delete m;
    STPError own;
    STPError *e = error ? error : &own;
    stp_error_clear(e);
    // If the peer's SYNC came in first, syncPending is already true and this returns at once.
    // Clearing the flag afterwards uses up that SYNC, so the next call waits for a new one; after
    // an error it is left as it stands.
    waitUntil(&syncPending, retry, e);
    if (e->code == STP_ERROR_NONE)
      syncPending = false;
  }
  release();
}

void STPSpecClass::handleSync() {
  if (STPLog *log = stp_log_if_read(receiveLog)) {
    log->logStart(this);
    log->appendf("RECV: %s: localRN 0x%x, remoteRN: 0x%x. Got CTL_MID_SYNC\n", group_or_null(groupName),
                 localRN, remoteRN);
    log->logEnd(this);
  }
  // The flag does not count: two SYNC messages arriving before this side calls sync satisfy a
  // single call, hence the warning.
  if (syncPending) {
    const char *warning = "Received synchronize when we already have a pending unhandled synchronize.\n";
    gen_warning("%s", warning);
    if (STPLog *log = stp_log_if_read(receiveLog)) {
      log->logStart(this);
      log->appendf("WARNING: %s", warning);
      log->logEnd(this);
    }
  }
  syncPending = true;
}

// The result is false only for a NEGOTIATE that could not be merged. Unknown ids are accepted
// without being noted as traffic, and reply is used by INTERFACE alone.
bool STPSpecClass::deliverControl(STPMessage *message, STPMessage *reply, int id) {
  switch (id) {
    case CTL_MID_NEGOTIATE:
      noteTraffic(false);
      return handleNegotiate(message);
    case CTL_MID_INTERFACE:
      noteTraffic(false);
      return handleInterface(message, reply);
    case CTL_MID_SYNC:
      noteTraffic(false);
      handleSync();
      return true;
    default:
      return true;
  }
}
