#!/usr/bin/env bash
# Checks what libraries of the project define for other code to link to.
#   scripts/symbols.sh [--headers DIR] LIBRARY...
#
# Every external symbol a library defines (for a shared library: every symbol it exports)
# must be of namespace ky, or one that no declaration of ours names:
#   - an instantiation of a template of the C++ library or of Qt (std::vector<ky::TRect>,
#     QMetaTypeId<...>), emitted wherever it is used, ours or not;
#   - the typeinfo of a type without a name of its own (a function or pointer type);
#   - a variable Qt's headers put into every file that includes them (qt_version_tag_use);
#   - what the compiler or the linker makes (DW.ref.__gxx_personality_v0, the references of
#     exception tables to caught types, DW.ref._ZTI..., _end).
# Anything else (a function at global scope, an extern "C" name, a global operator new) is a
# name of ours outside ky, and is reported.
#
# With --headers DIR (the installed headers), every name of ky a library exports must also be
# declared there, outside comments: the first name below ky (a class, a namespace, a function)
# must appear in them. Internal code (ky::progress_art, an anonymous namespace) stays hidden.
#
# Names are read mangled (nm without -C): a demangled name does not start with its outermost
# scope (a template function's return type comes first); a mangled one does.
set -euo pipefail

headers=""
if [ "${1:-}" = "--headers" ]; then
  headers=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: scripts/symbols.sh [--headers DIR] LIBRARY..." >&2; exit 2; }

# Prints whose a mangled symbol is: "ky NAME" (NAME: the first name below ky), "lib" (C++
# library, Qt, compiler or linker) or "other".
owner() {
  local s=$1 described=0
  case $s in
    _Z*) s=${s#_Z} ;;
    DW.ref.* | __bss_start | _edata | _end | _init | _fini | qt_version_tag*) echo lib; return ;;
    *) echo other; return ;;
  esac
  # Special names come before the entity they belong to: vtable, VTT, typeinfo and its name,
  # construction vtable (the complete type first), guard variable, reference temporary, TLS
  # init and wrapper functions, thunks with their offsets; a local entity (Z) belongs to the
  # scope of its function.
  while :; do
    if [[ $s =~ ^(TV|TT|TI|TS|TC)(.*) ]]; then
      s=${BASH_REMATCH[2]}
      described=1
    elif [[ $s =~ ^(GV|GR|TH|TW|Z)(.*) ]]; then
      s=${BASH_REMATCH[2]}
    elif [[ $s =~ ^Th(n?[0-9]+)_(.*) ]]; then
      s=${BASH_REMATCH[2]}
    elif [[ $s =~ ^Tv(n?[0-9]+)_(n?[0-9]+)_(.*) ]]; then
      s=${BASH_REMATCH[3]}
    else
      break
    fi
  done
  # A nested name (N), with the qualifiers of a member function.
  [[ $s =~ ^N[rVK]*[RO]?(.*) ]] && s=${BASH_REMATCH[1]}
  if [[ $s =~ ^2ky(.*) ]]; then
    s=${BASH_REMATCH[1]}
    if [[ $s =~ ^([0-9]+)(.*) ]]; then
      echo "ky ${BASH_REMATCH[2]:0:${BASH_REMATCH[1]}}"
    else
      echo "ky operator"  # an operator declared beside its class
    fi
  elif [[ $s =~ ^(St|S[absiod]|9__gnu_cxx|10__cxxabiv1) ]]; then
    echo lib
  elif [[ $s =~ ^[0-9]+[Qq] ]]; then
    echo lib  # Qt's names: QtPrivate::, QMetaTypeId<>, qRegisterNormalizedMetaType<>()
  elif [ $described = 1 ] && ! [[ $s =~ ^[0-9] ]]; then
    echo lib  # the typeinfo of a function, pointer or built-in type
  else
    echo other
  fi
}

# The installed headers without their comments, for the look-up of names.
declared=""
if [ -n "$headers" ]; then
  declared=$(find "$headers" -name '*.h' -exec sed 's://.*$::' {} +)
fi

status=0
for library in "$@"; do
  case $library in
    *.so | *.so.*) symbols=$(nm -D --defined-only "$library") ;;
    *) symbols=$(nm -g --defined-only "$library") ;;
  esac
  bad=()
  undeclared=()
  checked=" "
  while read -r _ _ name; do
    [ -n "$name" ] || continue
    read -r whose first <<< "$(owner "$name")"
    case $whose in
      lib) ;;
      ky)
        if [ -n "$headers" ] && [ "$first" != operator ] && [[ $checked != *" $first "* ]]; then
          grep -qw -- "$first" <<< "$declared" || undeclared+=("$name")
          checked+="$first "
        fi
        ;;
      *) bad+=("$name") ;;
    esac
  done < <(grep -E '^[0-9a-f]* +[A-Za-z] ' <<< "$symbols")
  if [ ${#bad[@]} -gt 0 ]; then
    echo "$library defines names outside namespace ky:" >&2
    printf '%s\n' "${bad[@]}" | c++filt | sed 's/^/  /' >&2
    status=1
  fi
  if [ ${#undeclared[@]} -gt 0 ]; then
    echo "$library exports names that no installed header declares:" >&2
    printf '%s\n' "${undeclared[@]}" | c++filt | sed 's/^/  /' >&2
    status=1
  fi
done
exit $status
