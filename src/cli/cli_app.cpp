#include "cli/cli_app.h"

#include <CLI/CLI.hpp>

#include <functional>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/language_choice.h"
#include "cli/output.h"
#include "core/i18n/i18n.h"
#include "core/version.h"
#include "platform/console.h"

namespace qv {

namespace {

struct Words {
    bool json = false;
    MoveRequest move;
    BackRequest back;
    std::vector<std::string> repair;
    std::string lang;
};

CLI::App* add_command(CLI::App& app, const char* name, std::string_view about) {
    auto* sub = app.add_subcommand(name, tr(about));
    sub->set_help_flag("-h,--help", tr(cli_text::opt_help));
    sub->footer(tr(cli_text::exit_codes));
    // --lang may stand after the command's own words too.
    sub->fallthrough();
    return sub;
}

void add_workers(CLI::App& sub, std::size_t& workers) {
    sub.add_option("--workers", workers, tr(cli_text::opt_workers))->check(CLI::Range(1, 256))->default_val(1)->type_name("N");
}

// The commands and the one that was chosen, run once parsing succeeded.
std::function<ExitStatus()> define(CLI::App& app, Words& w) {
    auto* scan = add_command(app, "scan", cli_text::about_scan);
    scan->add_flag("--json", w.json, tr(cli_text::opt_json));

    auto* move = add_command(app, "move", cli_text::about_move);
    move->add_option("folders", w.move.folders, tr(cli_text::opt_folders))->required()->type_name("NAME_OR_PATH");
    move->add_option("--to", w.move.target_root, tr(cli_text::opt_to))->required()->type_name("TARGET_ROOT");
    add_workers(*move, w.move.workers);
    move->add_flag("--verify", w.move.verify, tr("迁移后逐个文件校验副本（较慢）"));
    move->add_flag("--auto-kill", w.move.auto_kill, tr("自动结束占用进程 (慎用)"));

    auto* list = add_command(app, "list", cli_text::about_list);
    list->add_flag("--json", w.json, tr(cli_text::opt_json));

    auto* back = add_command(app, "back", cli_text::about_back);
    back->add_option("folders", w.back.folders, tr(cli_text::opt_relocated))->required()->type_name("NAME_OR_PATH");
    add_workers(*back, w.back.workers);
    back->add_flag("--auto-kill", w.back.auto_kill, tr("自动结束占用进程 (慎用)"));

    auto* repair = add_command(app, "repair", cli_text::about_repair);
    repair->add_option("folders", w.repair, tr(cli_text::opt_relocated))->required()->type_name("NAME_OR_PATH");

    return [&w, scan, move, list, back, repair]() {
        if (scan->parsed()) return scan_command(w.json);
        if (move->parsed()) return move_command(w.move);
        if (list->parsed()) return list_command(w.json);
        if (back->parsed()) return back_command(w.back);
        if (repair->parsed()) return repair_command(w.repair);
        return ExitStatus::usage;
    };
}

}  // namespace

int run_cli(const std::vector<std::string>& args) {
    use_utf8_console();
    set_language(chosen_language(args, user_locale_name()));

    CLI::App app(tr(cli_text::about), "quorvane-cli");
    app.set_help_flag("-h,--help", tr(cli_text::opt_help));
    app.set_version_flag("--version", std::string("quorvane-cli ") + app_version(), tr(cli_text::opt_version));
    app.footer(tr(cli_text::exit_codes));
    app.require_subcommand(1);
    Words words;
    app.add_option("--lang", words.lang, tr(cli_text::opt_lang))->check(CLI::IsMember({"en", "zh"}));
    const auto chosen = define(app, words);

    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        print_error(fill(tr(cli_text::usage_error), e.what()));
        return exit_code(ExitStatus::usage);
    }
    return exit_code(chosen());
}

}  // namespace qv
