# bash completion for quorvane-cli
_quorvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command="" word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in scan|move|list|back|repair) command=$word; break ;; esac
    done
    case $prev in
        --lang) COMPREPLY=($(compgen -W "en zh" -- "$cur")); return ;;
        --to) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --workers|--min-size) return ;;
    esac
    local common="--lang --quiet -q --help -h"
    case $command in
        "") COMPREPLY=($(compgen -W "scan move list back repair --version -V $common" -- "$cur")) ;;
        scan) COMPREPLY=($(compgen -W "--json --min-size --all $common" -- "$cur")) ;;
        list) COMPREPLY=($(compgen -W "--json $common" -- "$cur")) ;;
        move) COMPREPLY=($(compgen -W "--to --workers --verify --auto-kill --yes --dry-run --json $common" -- "$cur"))
              [[ $cur != -* ]] && COMPREPLY+=($(compgen -d -- "$cur")) ;;
        back) COMPREPLY=($(compgen -W "--workers --auto-kill --json $common" -- "$cur")) ;;
        repair) COMPREPLY=($(compgen -W "--json $common" -- "$cur")) ;;
    esac
}
complete -F _quorvane_cli quorvane-cli
