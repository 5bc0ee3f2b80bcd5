// The command as the user meets it: another command touches nothing, a
// selection with nothing to export keeps the clipboard, and every example
// scene gives its text.
#include "files/InputFile.h"
#include "host/ResultCodes.h"
#include "sim/validate/checks/CheckSupport.h"
#include "tarnwick_config.h"

namespace tarnwick::sim::checks {

using files::FolderProblem;

// Plays the scene through its entry step only, so the command never runs on its own, and keeps the
// host to call the first registered command hook by hand. Six calls with foreign command ids must
// each return success, leave the handled flag as it was and make no host call. One call with the
// scene's own id and a null handled pointer must also succeed.
CheckReport OtherCommand(const CheckContext& context) {
  CheckReport report;
  Problems problems(report);
  Scene scene = CompScene(kOneMask, kSelectMask);
  scene.session = {SessionStep::kEntry};
  const Played registered = PlayKeepingHost(scene, context.entry);
  SimulatedHost& host = *registered.host;
  // With no hook registered there is nothing to call, and front() below would be undefined on an
  // empty list, so the check stops here.
  if (host.commandHooks().empty()) {
    problems.Add("no command hook registered");
    return report;
  }
  // Snapshot of the host's call count, so any host call made by the six foreign-id calls shows up
  // as the difference checked after the loops.
  const int64_t callsBefore = host.callCount();
  // The id just above the scene's own, zero and minus one: a neighbour and the two edge values a
  // careless comparison could match.
  for (const CommandId other : {scene.commandId + 1, CommandId{0}, CommandId{-1}}) {
    // Each id is tried with the flag preset to both 0 and 1, so a hook that writes either value is
    // caught; with one preset, writing that same value would go unseen.
    for (const HostBoolean handledBefore : {HostBoolean{0}, HostBoolean{1}}) {
      const CommandHookRecord& hook = host.commandHooks().front();
      HostBoolean handled = handledBefore;
      // The first argument is null, and the refcon and priority are the ones recorded when the
      // hook was registered.
      const HostError result = hook.hook(nullptr, hook.refcon, other, hook.priority, 0, &handled);
      const std::string what = "command " + std::to_string(other);
      problems.ExpectReturned(what, result, kNoError);
      problems.Expect(handled == handledBefore, what + ": the handled flag changed");
    }
  }
  problems.Expect(
      host.callCount() == callsBefore,
      "another command made " + std::to_string(host.callCount() - callsBefore) + " host calls");
  // Its own command with no handled flag to write: the export, and nothing
  // written through the null pointer.
  const CommandHookRecord& hook = host.commandHooks().front();
  // The export runs here, and the handled pointer is null, so any write through it would fault
  // instead of passing unnoticed.
  const HostError own = hook.hook(nullptr, hook.refcon, scene.commandId, hook.priority, 0, nullptr);
  problems.ExpectReturned("its own command without a handled flag", own, kNoError);
  // Violations the host recorded over every call above, foreign and own, are reported as problems.
  for (const std::string& violation : host.violations()) problems.Add(violation);
  return report;
}

// Each case is a scene where the command runs but finds nothing to export. It must leave the
// user's clipboard text untouched, return the expected result, and show the nothing-to-export
// message exactly once, or no report when the report call itself fails. A final scene with a
// selected mask checks that exporting still works.
CheckReport NothingToExport(const CheckContext& context) {
  CheckReport report;
  Problems problems(report);
  const std::string message = TARNWICK_NOTHING_TO_EXPORT_MESSAGE;
  // The prefix is left open after "layers": so each case can close it, with or without a
  // selection.
  const std::string comp = R"({ "type": "composition", "width": 1920, "height": 1080, "layers": )";
  const std::string withMask = comp + kOneMask;
  // Each leaves the clipboard as it was and ends with its result and the
  // reports shown.
  const struct {
    const char* what;
    std::string scene;
    HostError result;
    // Whether the user should see exactly one report carrying the message.
    bool told;
  } cases[] = {
      {"footage active", R"({ "active_item": 0, "items": [ { "type": "footage" } ] })", kNoError,
       true},
      {"another kind of item active", R"({ "active_item": 0, "items": [ { "type": 7 } ] })",
       kNoError, true},
      // The command run before the menu update, which would disable it.
      {"no active item",
       R"({ "session": ["entry", "command", "menu"], "items": [ )" + withMask + " } ] }", kNoError,
       true},
      {"no collection", R"({ "active_item": 0, "items": [ )" + withMask + " } ] }", kNoError, true},
      {"an empty selection",
       R"({ "active_item": 0, "items": [ )" + withMask + R"(, "selection": [] } ] })", kNoError,
       true},
      {"a selection of a layer and another kind of item",
       R"({ "active_item": 0, "items": [ )" + withMask +
           R"(, "selection": [ { "layer": 0 }, { "kind": 7, "layer": 0 } ] } ] })",
       kNoError, true},
      {"the report refused: its code",
       R"({ "active_item": 0, "faults": [ { "operation": "AEGP_ReportInfo", "call": 1,
            "code": 7 } ], "items": [ )" +
           withMask + R"(, "selection": [] } ] })",
       7, false},
  };
  for (const auto& c : cases) {
    const std::string what = c.what;
    try {
      Scene scene = LoadScene(c.scene, c.what);
      // A non-empty clipboard, so a kept clipboard can be told apart from one that was cleared.
      scene.clipboard = "the user's own text";
      const Played played = Play(scene, context.entry);
      CheckSession(played, {}, what, problems);
      problems.Expect(played.result.commandRun, what + ": the command did not run");
      problems.ExpectReturned(what + ": the command", played.result.commandResult, c.result);
      problems.Expect(played.after == played.before, what + ": the clipboard changed");
      const std::vector<std::string> told =
          c.told ? std::vector<std::string>{message} : std::vector<std::string>{};
      problems.Expect(played.reports == told,
                      what + ": " + std::to_string(played.reports.size()) + " reports, not " +
                          (c.told ? "one saying \"" + message + "\"" : std::string("none")));
    } catch (const SceneError& error) {
      problems.Add(what + ": " + error.what());
    }
  }
  // Without this, every case above would also pass for a command that never exports.
  const Played exported =
      PlayFaultFree(CompScene(kOneMask, kSelectMask), context.entry, "a mask exported", problems);
  problems.Expect(ExportOf(exported).has_value() && exported.reports.empty(),
                  "a mask exported: " + std::to_string(exported.reports.size()) +
                      " reports, the clipboard " + (ExportOf(exported) ? "changed" : "kept"));
  // The last case is the refused report rather than a selection, hence minus one: seven cases give
  // "6 selections".
  report.note = std::to_string(std::size(cases) - 1) +
                " selections with nothing to export, and the report refused";
  return report;
}

// Each example scene has its expected clipboard text beside it, found by replacing the last
// extension, so scene.json pairs with scene.expected.txt. Each scene is played without faults,
// must succeed, and must leave exactly that text.
CheckReport Examples(const CheckContext& context) {
  CheckReport report;
  Problems problems(report);
  int compared = 0;
  for (const auto& path : SceneFiles(context.examples)) {
    std::filesystem::path expected = path;
    expected.replace_extension(".expected.txt");
    const std::string name = path.filename().string();
    try {
      const Played played =
          PlayFaultFree(LoadSceneFile(path.string()), context.entry, name, problems);
      problems.ExpectReturned(name + ": the command", played.result.commandResult, kNoError);
      problems.Expect(played.after == ReadText(expected),
                      name + ": the clipboard differs from " + expected.filename().string());
      // Counts scenes that loaded and played, including those whose text did not match.
      ++compared;
    } catch (const SceneError& error) {
      problems.Add(error.what());
    }
  }
  // An empty folder problem means the folder exists and simply held no scenes, and the message
  // says so; otherwise the problem is reported along with how to point at the scenes.
  const std::string missing = FolderProblem(context.examples);
  problems.Expect(compared > 0,
                  missing.empty()
                      ? "no example scenes in " + context.examples
                      : missing + ": the source tree this program was built from is not here; " +
                            "give the folder of example scenes with --examples DIR");
  report.note = std::to_string(compared) + " examples";
  return report;
}

const Check kOtherCommandCheck = {"other-command", "another command id touches nothing", 60, true,
                                  &OtherCommand};
const Check kNothingToExportCheck = {
    "nothing-to-export", "a command with no mask to export keeps the clipboard and says so once",
    60, true, &NothingToExport};
const Check kExamplesCheck = {"examples", "every example scene gives its expected text", 120, true,
                              &Examples};

}  // namespace tarnwick::sim::checks
