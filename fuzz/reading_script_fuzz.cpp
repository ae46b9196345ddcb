// What a module or a template folder may hand the configurator's scripts on arbitrary bytes: the
// script decoder, the template file reader and compiler, and the template catalogue.
#include "kxcfg/blocks/reading_script.h"
#include "kxcfg/blocks/template_catalogue.h"

#include "platform/ini_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // Every byte of a script field reads back as at most its code's name and operands.
    if (kxcfg::decodeScript(bytes).size() > 64 * bytes.size())
        std::abort();

    const QByteArray source = kxcfg::templateSource(bytes);
    const kxcfg::CompiledScript compiled = kxcfg::compileScript(source, {"12345678", '5', 3});
    if (!compiled.ok() && !compiled.code.isEmpty())
        std::abort();

    platform::IniFile ini;
    ini.setBytes(bytes);
    const kxcfg::TemplateCatalogue catalogue = kxcfg::parseTemplateCatalogue(ini);
    for (const kxcfg::TemplateMeterType &type : catalogue.types) {
        for (const kxcfg::TemplateReadout &r : type.readouts) {
            // A template is always a place inside the template folder.
            if (r.fileName.isEmpty() || r.fileName.startsWith(QLatin1Char('/')) ||
                r.fileName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
                std::abort();
        }
    }
    return 0;
}
