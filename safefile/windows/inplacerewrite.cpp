#include "inplacerewrite.h"

#include "consoleevents.h"
#include "deferredtermination.h"
#include "filechanges.h"
#include "fileerror.h"
#include "keptcopy.h"
#include "pathtext.h"
#include "platformfile.h"

namespace tarnivo {

namespace {

// Puts the original content back over `target`. False when that fails.
bool putBack(const KeptCopy& copy, HANDLE target)
{
    return copyBytes(copy.file(), target, copy.size()) && setSize(target, copy.size()) && ::FlushFileBuffers(target);
}

} // namespace

// Rewrites the file itself, keeping a durable copy of its original content until the new content
// is complete and on disk. A failure puts the original back where it can; the copy stays, and is
// named, where it cannot, and when the process dies. A console event that would end the process
// cuts the rewrite short, and the original is put back in the time the event waits.
void rewriteInPlace(const InPlaceRewrite& rewrite, HoldWait& wait)
{
    const auto& [path, target, original, readDigest, throughLink, content, written] = rewrite;
    // No other program may write or remove the file while it is rewritten.
    const Handle file = openUnchanged(target, original, readDigest, GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ, path, wait, throughLink);

    DeferredTermination rewriting;
    const auto carryOn = [] { return !DeferredTermination::requested(); };
    KeptCopy copy = *KeptCopy::make(path, target, lastingIdentityOf(original, target), file.get(), sizeOf(original),
                                    nullptr, carryOn);
    sayIfEndedMeanwhile(shownName(path) + " was left half rewritten; its original content is kept in " + copy.shownName());
    const auto overwriting = [&](std::uint64_t) {
        observePlacement(PlacementStep::InPlacePartWritten, path);
        return carryOn();
    };
    if (copyBytes(content, file.get(), written, overwriting) && setSize(file.get(), written) &&
        ::FlushFileBuffers(file.get())) {
        sayIfEndedMeanwhile({});
        copy.remove();
        return;
    }
    const std::string reason = lastReason();
    if (putBack(copy, file.get())) {
        sayIfEndedMeanwhile({});
        copy.remove();
        throw cannotWrite(path, reason);
    }
    throw cannotWrite(path, reason + "; its original content is kept in " + copy.shownName());
}

} // namespace tarnivo
