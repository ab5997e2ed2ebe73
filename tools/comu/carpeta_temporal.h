// A folder of its own under the system's temporary folder (TMPDIR, else
// /tmp), made empty with a unique name and removed, with everything in it,
// when the object goes.
//
// Thread safety: one object per thread; any number of them at once.
#ifndef TOOLS_COMU_CARPETA_TEMPORAL_H_
#define TOOLS_COMU_CARPETA_TEMPORAL_H_

#include <filesystem>
#include <string>

namespace comu {

class carpeta_temporal {
 public:
  // The folder's name is `prefix` and six random characters. `per_a` says
  // what it is for, in the error ("per a Graphviz"); empty: nothing. Throws
  // base::error_programa, one line, when there is no temporary folder or
  // the new folder cannot be made.
  explicit carpeta_temporal(const std::string& prefix,
                            const std::string& per_a = "");
  ~carpeta_temporal();

  carpeta_temporal(const carpeta_temporal&) = delete;
  carpeta_temporal& operator=(const carpeta_temporal&) = delete;

  const std::filesystem::path& cami() const { return cami_; }

 private:
  std::filesystem::path cami_;
};

}  // namespace comu

#endif  // TOOLS_COMU_CARPETA_TEMPORAL_H_
