/*
 * Writes each report as one flushed line to a single process-wide stream, or drops it while none
 * is set.
 */
#include "setup/run/stage_log.h"

namespace {
std::ostream*& stageLogStream()
{
    static std::ostream* stream = nullptr;
    return stream;
}
} // namespace

void SetStageLog(std::ostream* log)
{
    stageLogStream() = log;
}

void StageLog(const std::string& stage, const std::string& text)
{
    if (std::ostream* log = stageLogStream()) {
        *log << '[' << stage << "] " << text << '\n';
        log->flush();
    }
}
