// The image writer of a user's run for the generator benchmarks of the
// scripts, which may not include the shell themselves.
#include "drawables/FontFaceTable.h"
#include "platform/ScopedInstall.h"
#include "scripting/DiagramImageSeam.h"
#include "shell/Environment.h"

#include <memory>

std::shared_ptr<void> InstallUsersImageWriter(const qm::Profile& settings) {
    struct Installed {
        explicit Installed(const qm::Profile& settings)
            : writer(qm::MakeSettingsImageWriter(settings)),
              installFaces(&faces),
              installWriter(writer.get()) {
            faces.Init();
        }
        qm::FontFaceTable faces;
        std::unique_ptr<qm::DiagramImageWriter> writer;
        qm::ScopedInstall<qm::FontFaceTable> installFaces;
        qm::ScopedInstall<qm::DiagramImageWriter> installWriter;
    };
    return std::make_shared<Installed>(settings);
}
