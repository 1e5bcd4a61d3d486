# Writes a program's manual page, and for veldar-cli its bash completion, from the --help texts
# the built program prints, so that neither can disagree with the program.
#   cmake -DPROGRAM=<exe> -DNAME=<name> -DSUMMARY=<one line> -DVERSION=<x.y> -DMAN=<out.1>
#         [-DCOMMANDS=ON -DCOMPLETION=<out>] [-DEXAMPLES=<file>] [-DSEE_ALSO=<page names>]
#         -P help_texts.cmake

function(help_text out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN}: exit status ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff, kept line for line in a no-fill block.
function(roff_block out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help_text(main --help)
string(TOUPPER "${NAME}" upper)
string(REPLACE "-" "\\-" name_roff "${NAME}")
set(page ".TH ${upper} 1 \"\" \"Veldar ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${name_roff} \\- ${SUMMARY}\n")
roff_block(block "${main}")
string(APPEND page ".SH DESCRIPTION\n${block}")

set(commands)
if(COMMANDS)
  # The command table of the main text: "  name  summary" lines after "commands:".
  string(FIND "${main}" "commands:\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${PROGRAM} --help lists no commands")
  endif()
  string(SUBSTRING "${main}" ${at} -1 table)
  string(FIND "${table}" "\n\n" end)
  string(SUBSTRING "${table}" 0 ${end} table)
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" commands "${table}")
  list(TRANSFORM commands STRIP)
  string(APPEND page ".SH COMMANDS\n")
  set(cases "")
  set(value_cases "")
  foreach(c IN LISTS commands)
    help_text(one ${c} --help)
    roff_block(block "${one}")
    string(REPLACE "-" "\\-" c_roff "${c}")
    string(APPEND page ".SS ${c_roff}\n${block}")
    string(REGEX MATCHALL "--[a-z][a-z0-9-]*" options "${one}")
    list(APPEND options --help)
    list(REMOVE_DUPLICATES options)
    list(JOIN options " " options)
    string(APPEND cases "    ${c}) options=\"${options}\" ;;\n")
    # Values named in the help as alternatives: "--method log|linear", and a first argument
    # such as "output amira|ubc|zonge|fld|xyz" (keyed by the command as the word before it).
    # A one-letter upper-case alternative is a placeholder ("N|all"), no value.
    string(REGEX MATCHALL "--[a-z][a-z0-9-]* [A-Za-z0-9/^]+(\\|[A-Za-z0-9/^]+)+" pairs "${one}")
    string(REGEX MATCH "^usage: [^ ]+ ${c} [a-z0-9]+(\\|[a-z0-9]+)+" first "${one}")
    if(first)
      string(REGEX REPLACE "^usage: [^ ]+ ${c} " "${c} " first "${first}")
      list(APPEND pairs "${first}")
    endif()
    list(REMOVE_DUPLICATES pairs)
    foreach(pair IN LISTS pairs)
      string(FIND "${pair}" " " space)
      string(SUBSTRING "${pair}" 0 ${space} after)
      math(EXPR space "${space} + 1")
      string(SUBSTRING "${pair}" ${space} -1 values)
      string(REPLACE "|" ";" values "${values}")
      list(FILTER values EXCLUDE REGEX "^[A-Z]$")
      list(JOIN values " " values)
      string(APPEND value_cases "    \"${c} ${after}\") values=\"${values}\" ;;\n")
    endforeach()
  endforeach()
endif()

if(EXAMPLES)
  file(READ "${EXAMPLES}" examples)
  roff_block(block "${examples}")
  string(APPEND page ".SH EXAMPLES\n${block}")
endif()
string(APPEND page ".SH VERSION\n")
help_text(version --version)
roff_block(block "${version}")
string(APPEND page "${block}")
if(SEE_ALSO)
  # Pages of section 1, separated by spaces.
  separate_arguments(pages UNIX_COMMAND "${SEE_ALSO}")
  list(TRANSFORM pages REPLACE "-" "\\\\-")
  list(TRANSFORM pages REPLACE "(.+)" ".BR \\1 (1)")
  list(JOIN pages ",\n" see_also)
  string(APPEND page ".SH SEE ALSO\n${see_also}\n")
endif()
file(WRITE "${MAN}" "${page}")

if(COMPLETION)
  list(JOIN commands " " command_words)
  file(WRITE "${COMPLETION}" "# bash completion for veldar-cli, made from its --help texts.
_veldar_cli() {
  local cur=\${COMP_WORDS[COMP_CWORD]}
  if (( COMP_CWORD == 1 )); then
    COMPREPLY=( \$(compgen -W \"--help --version ${command_words}\" -- \"\$cur\") )
    return
  fi
  local values=\"\"
  case \"\${COMP_WORDS[1]} \${COMP_WORDS[COMP_CWORD-1]}\" in
${value_cases}  esac
  if [[ -n \$values ]]; then
    COMPREPLY=( \$(compgen -W \"\$values\" -- \"\$cur\") )
    return
  fi
  local options=\"\"
  case \${COMP_WORDS[1]} in
${cases}  esac
  # Words that are no option: file names (the bash default).
  if [[ \$cur == -* ]]; then
    COMPREPLY=( \$(compgen -W \"\$options\" -- \"\$cur\") )
  else
    COMPREPLY=()
  fi
}
complete -o bashdefault -o default -F _veldar_cli veldar-cli
")
endif()
