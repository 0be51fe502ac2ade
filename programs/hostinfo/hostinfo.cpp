// hostinfo: prints a short report on this machine, one fact a line, for the library's System
// topic. Two lines are always there, whatever can be read: "Processor type: " and
// "Primary memory available: ", with "unknown" for a value that cannot be read. The program
// reads /proc/cpuinfo, /proc/meminfo, uname, sysconf and sysinfo; it takes no arguments and
// always exits with status 0.
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

const std::string unknown = "unknown";

// The fields of /proc/cpuinfo that the report uses, one entry a processor.
struct Processor {
    std::optional<long> number;  // "processor"
    std::string model;           // "model name", or what another architecture calls it
    std::string physicalId;      // "physical id"
    std::string coreId;          // "core id"
};

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "key<tabs>: value" into its two trimmed halves; nullopt for a line without a colon.
std::optional<std::pair<std::string, std::string>> keyAndValue(const std::string& line)
{
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return std::make_pair(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
}

std::optional<long> number(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    try {
        return std::stol(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Each processor's block of /proc/cpuinfo; blocks are separated by empty lines. A file that cannot
// be read gives none.
std::vector<Processor> readProcessors()
{
    std::vector<Processor> processors;
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    bool inBlock = false;
    std::string sharedModel;  // some architectures name the model once, outside the blocks
    while (std::getline(file, line)) {
        const auto field = keyAndValue(line);
        if (!field) {
            inBlock = false;
            continue;
        }
        const auto& [key, value] = *field;
        if (key == "processor") {
            processors.push_back({});
            inBlock = true;
            processors.back().number = number(value);
            continue;
        }
        const bool isModel = key == "model name" || key == "cpu model" || key == "cpu" || key == "Model" ||
                             key == "Hardware";
        if (!inBlock) {
            if (isModel && sharedModel.empty())
                sharedModel = value;
            continue;
        }
        Processor& processor = processors.back();
        if (isModel && processor.model.empty())
            processor.model = value;
        else if (key == "physical id")
            processor.physicalId = value;
        else if (key == "core id")
            processor.coreId = value;
    }
    for (Processor& processor : processors) {
        if (processor.model.empty())
            processor.model = sharedModel;
    }
    if (processors.empty() && !sharedModel.empty())
        processors.push_back({std::nullopt, sharedModel, {}, {}});
    return processors;
}

// MemTotal of /proc/meminfo in bytes, else sysinfo's total.
std::optional<double> totalMemoryBytes()
{
    std::ifstream file("/proc/meminfo");
    std::string line;
    while (std::getline(file, line)) {
        const auto field = keyAndValue(line);
        if (!field || field->first != "MemTotal")
            continue;
        const std::string& value = field->second;
        const auto kilobytes = number(value.substr(0, value.find(' ')));
        if (kilobytes && value.size() > 3 && value.substr(value.size() - 3) == " kB")
            return static_cast<double>(*kilobytes) * 1024.0;
        break;
    }
    struct sysinfo info {};
    if (::sysinfo(&info) == 0 && info.totalram > 0)
        return static_cast<double>(info.totalram) * static_cast<double>(info.mem_unit == 0 ? 1 : info.mem_unit);
    return std::nullopt;
}

std::string countText(long count)
{
    return count > 0 ? std::to_string(count) : unknown;
}

void printLine(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main()
{
    struct utsname system {};
    const bool haveSystem = ::uname(&system) == 0;
    const std::vector<Processor> processors = readProcessors();

    printLine("Kernel version:");
    printLine(haveSystem ? std::string("\t ") + system.sysname + " " + system.release + " " + system.version
                         : "\t " + unknown);

    printLine("Kernel configured for up to " + countText(::sysconf(_SC_NPROCESSORS_CONF)) + " processors.");
    // Physical processors are the distinct cores; without core ids, every listed processor counts.
    std::set<std::pair<std::string, std::string>> cores;
    for (const Processor& processor : processors) {
        if (!processor.coreId.empty())
            cores.insert({processor.physicalId, processor.coreId});
    }
    const long physical = !cores.empty() ? static_cast<long>(cores.size()) : static_cast<long>(processors.size());
    printLine(countText(physical) + " processors are physically available.");
    printLine(countText(::sysconf(_SC_NPROCESSORS_ONLN)) + " processors are logically available.");

    const std::string architecture = haveSystem && system.machine[0] != '\0' ? system.machine : unknown;
    const std::string model = !processors.empty() && !processors.front().model.empty() ? processors.front().model
                                                                                          : unknown;
    printLine("Processor type: " + architecture + " (" + model + ")");

    std::string active;
    for (const Processor& processor : processors) {
        if (processor.number)
            active += (active.empty() ? "" : " ") + std::to_string(*processor.number);
    }
    printLine("Processors active: " + (active.empty() ? unknown : active));

    const auto memory = totalMemoryBytes();
    char gigabytes[64];
    if (memory)
        std::snprintf(gigabytes, sizeof gigabytes, "%.2f gigabytes", *memory / (1024.0 * 1024.0 * 1024.0));
    printLine(std::string("Primary memory available: ") + (memory ? gigabytes : unknown));

    struct sysinfo info {};
    if (::sysinfo(&info) == 0) {
        char load[96];
        const double scale = static_cast<double>(1 << SI_LOAD_SHIFT);
        std::snprintf(load, sizeof load, "Load average: %.2f, %.2f, %.2f", static_cast<double>(info.loads[0]) / scale,
                      static_cast<double>(info.loads[1]) / scale, static_cast<double>(info.loads[2]) / scale);
        printLine(load);
    } else {
        printLine("Load average: " + unknown);
    }
    std::fflush(stdout);
    return 0;
}
