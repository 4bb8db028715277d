// Where each of a run's answers goes, and the clashes refused before the run.
#include "cli/plan.h"

#include "cli/console.h"
#include "platform/files.h"

namespace {

std::string Quoted(const std::filesystem::path& path) {
  // Appended piece by piece: GCC 12 misreads "'" + text + "'" here (-Wrestrict).
  std::string quoted(1, '\'');
  quoted += MessagePath(path);
  quoted += '\'';
  return quoted;
}

// Where the answer of `job` goes, for the comparisons.
FilePlace AnswerPlace(const FileJob& job, const FilePlace& input, const FilePlace& standardOutput) {
  // The cases are tested in order: standard output first, then in place, where the input's place
  // is reused instead of being looked up again. With --info, `answer` stays empty and a default
  // FilePlace is returned.
  if (job.answerOnStandardOutput) return standardOutput;
  if (job.inPlace) return input;
  if (job.answer.empty()) return {};
  return PlaceOfPath(job.answer);
}

std::string AnswerName(const FileJob& job) {
  return job.answerOnStandardOutput ? std::string("standard output") : Quoted(job.answer);
}

}  // namespace

bool PlanRun(const CliOptions& options, RunPlan& plan, std::string& clash) {
  // Clears any earlier plan, so jobs and flags come only from `options`.
  plan = RunPlan{};
  const bool toStandardOutput = options.output == "-";
  const FilePlace standardOutput = PlaceOfStandardOutput();
  std::vector<FilePlace> inputs, answers;
  for (const std::filesystem::path& file : options.files) {
    FileJob job;
    job.file = file;
    const FilePlace input = PlaceOfPath(file);
    if (!options.info) {
      if (options.output.empty()) {
        job.answer = file;
        job.inPlace = true;
      } else if (toStandardOutput) {
        job.answerOnStandardOutput = true;
      } else {
        // For example, -o out with a/x.txt and b/x.txt gives out/x.txt twice, and the pairwise
        // check below refuses it.
        job.answer = options.outputIsFolder ? options.output / file.filename() : options.output;
        // An -o that reaches FILE itself, such as "./FILE" or a link to it, becomes converting in
        // place.
        job.inPlace = SamePlace(PlaceOfPath(job.answer), input);
      }
    }
    answers.push_back(AnswerPlace(job, input, standardOutput));
    inputs.push_back(input);
    plan.jobs.push_back(std::move(job));
  }

  // Each answer lands on its own FILE or on a file no other part of the run
  // reads or writes.
  const size_t n = plan.jobs.size();
  for (size_t i = 0; i < n; ++i) {
    const FileJob& a = plan.jobs[i];
    for (size_t j = 0; j < n; ++j) {
      // A job's answer on its own FILE is converting in place and is allowed; it only clashes when
      // it lands on another job's FILE.
      if (j == i || !SamePlace(answers[i], inputs[j])) continue;
      const FileJob& b = plan.jobs[j];
      if (a.inPlace) {
        clash = Quoted(a.file) + " and " + Quoted(b.file) + " are the same file";
      } else {
        clash = "the answer of " + Quoted(a.file) + " would go to " + AnswerName(a) +
                ", which is " + Quoted(b.file) + ", another FILE of this run";
      }
      return false;
    }
    // Starting at i + 1 compares each pair of answers once.
    for (size_t j = i + 1; j < n; ++j) {
      if (!SamePlace(answers[i], answers[j])) continue;
      clash = Quoted(a.file) + " and " + Quoted(plan.jobs[j].file) + " would both be answered in " +
              AnswerName(plan.jobs[j]);
      return false;
    }
  }

  if (!options.svg.empty()) {
    plan.pictureOnStandardOutput = options.svg == "-";
    if (!plan.pictureOnStandardOutput) plan.picture = options.svg;
    const FilePlace picture =
        plan.pictureOnStandardOutput ? standardOutput : PlaceOfPath(options.svg);
    for (size_t i = 0; i < n; ++i) {
      if (SamePlace(picture, inputs[i])) {
        clash = "--svg names FILE itself; the picture would replace the exchange file";
        return false;
      }
    }
    for (size_t i = 0; i < n; ++i) {
      if (!SamePlace(picture, answers[i])) continue;
      clash = "--svg names where the answer of " + Quoted(plan.jobs[i].file) + " goes (" +
              AnswerName(plan.jobs[i]) + "); the picture and the answer cannot share it";
      return false;
    }
    // SamePlace also catches spellings of the standard output other than "-", which ParseOptions
    // cannot see.
    if (options.info && SamePlace(picture, standardOutput)) {
      clash = "--info prints to standard output; --svg cannot go there too";
      return false;
    }
    plan.standardOutputTaken = SamePlace(picture, standardOutput);
  }
  // When anything the run was asked for goes to standard output, main's Report writes its
  // summaries to stderr instead.
  plan.standardOutputTaken =
      plan.standardOutputTaken || plan.pictureOnStandardOutput || options.info || toStandardOutput;
  for (const FilePlace& answer : answers) {
    // Catches an answer path that is the standard output without being "-", such as /dev/stdout.
    plan.standardOutputTaken = plan.standardOutputTaken || SamePlace(answer, standardOutput);
  }
  return true;
}
