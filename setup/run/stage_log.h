#pragma once
// The unattended run's account of the later stages: each stage and each menu entry, INI key,
// alias and task with its outcome, one line each. Silent by default; setup --silent points it
// at its log.

#include <ostream>
#include <string>

// `log` is not owned; nullptr silences the account again.
void SetStageLog(std::ostream* log);
// "[stage] text".
void StageLog(const std::string& stage, const std::string& text);
