/*
 * Turns the command line into one call of a command, and its result into the exit status. The
 * language is set first, because help texts are translated while the options are being defined.
 * Each option is bound to a field of Words, parsing fills those fields, and only then does the
 * function returned by define run the command that was parsed. The parser and Words both live in
 * run_cli, since the options and that function refer to them.
 */
#include "cli/cli_app.h"

#include <CLI/CLI.hpp>

#include <array>
#include <functional>
#include <sstream>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/language_choice.h"
#include "cli/output.h"
#include "cli/size_word.h"
#include "core/i18n/i18n.h"
#include "core/version.h"
#include "platform/console.h"

namespace qv {

namespace {

// Consulted before parsing: a command defined below but not named here is turned away as unknown.
constexpr std::array<std::string_view, 5> command_names{"scan", "move", "list", "back", "repair"};

struct Words {
    ScanRequest scan;
    bool list_json = false;
    MoveRequest move;
    BackRequest back;
    RepairRequest repair;
    std::string lang;
    bool quiet = false;
};

CLI::App* add_command(CLI::App& app, const char* name, std::string_view about) {
    auto* sub = app.add_subcommand(name, tr(about));
    sub->set_help_flag("-h,--help", tr(cli_text::opt_help));
    sub->footer(tr(cli_text::exit_codes));
    // --lang and --quiet may stand after the command's own words too.
    sub->fallthrough();
    return sub;
}

// The range check refuses 0 and anything above 256 as a usage error, before a command runs.
void add_workers(CLI::App& sub, std::size_t& workers) {
    sub.add_option("--workers", workers, tr(cli_text::opt_workers))->check(CLI::Range(1, 256))->default_val(1)->type_name("N");
}

// CLI11 takes an empty string from a validator as acceptance and any other as the error message.
// The option keeps the word as typed; the parsed size serves only for the check here.
CLI::Validator size_check() {
    return CLI::Validator(
        [](const std::string& word) { return parse_size_word(word) ? std::string() : tr(cli_text::bad_size, {word}); },
        "SIZE");
}

// `scan` and `list` are handed back by reference because define later asks them which command was
// parsed.
void define_scan(CLI::App& app, Words& w, CLI::App*& scan, CLI::App*& list) {
    scan = add_command(app, "scan", cli_text::about_scan);
    scan->add_flag("--json", w.scan.json, tr(cli_text::opt_json));
    auto* min = scan->add_option("--min-size", w.scan.min_size, tr(cli_text::opt_min_size))->check(size_check())->type_name("SIZE");
    // Giving --all with --min-size is a parse error, so scan_command need not choose between them.
    scan->add_flag("--all", w.scan.all, tr(cli_text::opt_all))->excludes(min);
    list = add_command(app, "list", cli_text::about_list);
    list->add_flag("--json", w.list_json, tr(cli_text::opt_json));
}

CLI::App* define_move(CLI::App& app, MoveRequest& m) {
    auto* move = add_command(app, "move", cli_text::about_move);
    move->add_option("folders", m.folders, tr(cli_text::opt_folders))->required()->type_name("NAME_OR_PATH");
    move->add_option("--to", m.target_root, tr(cli_text::opt_to))->required()->type_name("TARGET_ROOT");
    add_workers(*move, m.workers);
    move->add_flag("--verify", m.verify, tr(cli_text::opt_verify));
    move->add_flag("--auto-kill", m.auto_kill, tr(cli_text::opt_auto_kill));
    move->add_flag("-y,--yes", m.yes, tr(cli_text::opt_yes));
    move->add_flag("-n,--dry-run", m.dry_run, tr(cli_text::opt_dry_run));
    move->add_flag("--json", m.json, tr(cli_text::opt_json_run));
    return move;
}

// The commands and the one that was chosen, run once parsing succeeded.
std::function<ExitStatus()> define(CLI::App& app, Words& w) {
    CLI::App* scan = nullptr;
    CLI::App* list = nullptr;
    define_scan(app, w, scan, list);
    auto* move = define_move(app, w.move);

    auto* back = add_command(app, "back", cli_text::about_back);
    back->add_option("folders", w.back.folders, tr(cli_text::opt_relocated))->required()->type_name("NAME_OR_PATH");
    add_workers(*back, w.back.workers);
    back->add_flag("--auto-kill", w.back.auto_kill, tr(cli_text::opt_auto_kill));
    back->add_flag("--json", w.back.json, tr(cli_text::opt_json_run));

    auto* repair = add_command(app, "repair", cli_text::about_repair);
    repair->add_option("folders", w.repair.folders, tr(cli_text::opt_relocated))->required()->type_name("NAME_OR_PATH");
    repair->add_flag("--json", w.repair.json, tr(cli_text::opt_json_run));

    // Holds Words by reference and the commands by pointer, so it must be called while both the
    // app and Words are alive. w.quiet is read inside, since it has no parsed value yet when this
    // function is made.
    return [&w, scan, move, list, back, repair]() {
        set_quiet(w.quiet);
        if (scan->parsed()) return scan_command(w.scan);
        if (move->parsed()) return move_command(w.move);
        if (list->parsed()) return list_command(w.list_json);
        if (back->parsed()) return back_command(w.back);
        if (repair->parsed()) return repair_command(w.repair);
        // Parsing already fails when no command is given; this is left for a command defined
        // without a line above.
        return ExitStatus::usage;
    };
}

// The first word that is not an option (nor --lang's value): the command.
std::optional<std::string_view> command_word(const std::vector<std::string>& args) {
    // Starts at 1 to pass over the program's name. `--lang zh scan` steps over zh and gives scan,
    // while `--lang=zh` is a single word with a dash and needs no extra step.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "--lang") {
            ++i;
            continue;
        }
        if (!a.starts_with("-")) return a;
    }
    return std::nullopt;
}

bool known_command(std::string_view word) {
    return std::ranges::find(command_names, word) != command_names.end();
}

// Help and version text, written as every other text is.
int shown_exit(const CLI::App& app, const CLI::Error& e) {
    // CLI11 writes to the streams it is given, so the text is caught here and handed to print_raw.
    // Help and version come back with code 0.
    std::ostringstream out, err;
    const int code = app.exit(e, out, err);
    (void)print_raw(stdout, out.str());
    (void)print_raw(stderr, err.str());
    return code;
}

}  // namespace

int run_cli(const std::vector<std::string>& args) {
    // A reader that went away makes a write fail, told in the exit status, never a silent death.
    ignore_broken_pipe();
    use_utf8_console();
    // Works on the raw words: the parser that knows --lang is built below, with texts already
    // translated.
    set_language(chosen_language(args, user_locale_name()));

    CLI::App app(tr(cli_text::about), "quorvane-cli");
    app.set_help_flag("-h,--help", tr(cli_text::opt_help));
    app.set_version_flag("-V,--version", std::string("quorvane-cli ") + app_version(), tr(cli_text::opt_version));
    app.footer(tr(cli_text::exit_codes));
    app.require_subcommand(1);
    Words words;
    app.add_option("--lang", words.lang, tr(cli_text::opt_lang))->check(CLI::IsMember({"en", "zh"}));
    app.add_flag("-q,--quiet", words.quiet, tr(cli_text::opt_quiet));
    const auto chosen = define(app, words);

    // Tested before parsing, so a mistyped command gets the text that lists the commands, even
    // with --help beside it: `scna --help` ends with status 2.
    if (auto word = command_word(args); word && !known_command(*word)) {
        print_error(shown(say(cli_text::usage_error, {say(cli_text::unknown_command, {*word})})));
        return exit_code(ExitStatus::usage);
    }
    // The pointers borrow from `args`, which outlives the parse.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
        // Help and version arrive as exceptions derived from ParseError, so their handlers must
        // stand before the general one; otherwise --help would be reported as a usage error.
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& e) {
        return shown_exit(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return shown_exit(app, e);
    } catch (const CLI::CallForVersion& e) {
        return shown_exit(app, e);
    } catch (const CLI::ParseError& e) {
        print_error(tr(cli_text::usage_error, {e.what()}));
        return exit_code(ExitStatus::usage);
    }
    return exit_code(checked_output(chosen()));
}

}  // namespace qv
