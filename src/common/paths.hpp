#pragma once
// Path splitting at the last separator and the last dot. Both "/" and "\" separate folders (paths
// written on the field computers carry backslashes). A dot counts only within the file name, so
// "C:\jobs\v1.2\survey" has no extension.
//
//   path                      folder_part      file_name_part  root_name_part  extension_part
//   "/data/job.1/line5.mdb"   "/data/job.1"    "line5.mdb"     "line5"         "mdb"
//   "C:\em\survey.emh"        "C:\em"          "survey.emh"    "survey"        "emh"
//   "survey"                  ""               "survey"        "survey"        ""
//   "a.b.tem"                 ""               "a.b.tem"       "a.b"           "tem"
//   "name."                   ""               "name."         "name"          ""
//   "/job.mdb"                "/"              "job.mdb"       "job"           "mdb"
//   "/data/"                  "/data"          ""              ""              ""
#include <string>
#include <string_view>

namespace veldar {

// The text after the last separator (the whole path when there is none).
std::string file_name_part(std::string_view path);
// The file name without its last dot and what follows it.
std::string root_name_part(std::string_view path);
// The text after the last dot of the file name, without the dot; empty when there is no dot.
std::string extension_part(std::string_view path);
// The text before the last separator, without that separator; a separator that is the first
// character (the root folder) is kept. Empty when the path has no separator.
std::string folder_part(std::string_view path);

}  // namespace veldar
