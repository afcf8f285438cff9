// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/release/versions_file.h"

#include <QStringDecoder>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <set>
#include <sstream>
#include <stdexcept>

namespace vesk {
namespace {

// The versions file is outside input: plain mappings, sequences and scalars only. A tag that
// asks for anything beyond YAML's own core types is refused rather than ignored.
void require_plain_data(const YAML::Node &node)
{
    static const std::set<std::string> core_tags {"?",
                                                  "!",
                                                  "tag:yaml.org,2002:str",
                                                  "tag:yaml.org,2002:int",
                                                  "tag:yaml.org,2002:float",
                                                  "tag:yaml.org,2002:bool",
                                                  "tag:yaml.org,2002:null",
                                                  "tag:yaml.org,2002:map",
                                                  "tag:yaml.org,2002:seq",
                                                  "tag:yaml.org,2002:timestamp"};
    const std::string &tag = node.Tag();
    if (!tag.empty() && !core_tags.count(tag))
        throw std::runtime_error("unsupported YAML tag " + tag);
    if (node.IsMap()) {
        for (const auto &member : node) {
            require_plain_data(member.first);
            require_plain_data(member.second);
        }
    } else if (node.IsSequence()) {
        for (const auto &element : node)
            require_plain_data(element);
    }
}

// Finds anchors and aliases in the first document (the one YAML::Load reads), from the parser's
// events alone: nothing is resolved, so the look costs the same whatever the aliases would
// expand to.
class AnchorFinder final : public YAML::EventHandler
{
public:
    bool found = false;

    void OnDocumentStart(const YAML::Mark &) override { }
    void OnDocumentEnd() override { }
    void OnNull(const YAML::Mark &, YAML::anchor_t anchor) override { note(anchor); }
    void OnAlias(const YAML::Mark &, YAML::anchor_t) override { found = true; }
    void OnScalar(const YAML::Mark &, const std::string &, YAML::anchor_t anchor,
                  const std::string &) override
    {
        note(anchor);
    }
    void OnSequenceStart(const YAML::Mark &, const std::string &, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        note(anchor);
    }
    void OnSequenceEnd() override { }
    void OnMapStart(const YAML::Mark &, const std::string &, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        note(anchor);
    }
    void OnMapEnd() override { }

private:
    void note(YAML::anchor_t anchor) { found = found || anchor != YAML::NullAnchor; }
};

// The versions file needs no anchors or aliases, and an alias is walked again at every use:
// a few hundred bytes of nested aliases ("billion laughs") would keep any reader busy for
// minutes. Refused before the document is loaded.
void refuse_anchors_and_aliases(const std::string &text)
{
    std::istringstream stream(text);
    YAML::Parser parser(stream);
    AnchorFinder finder;
    parser.HandleNextDocument(finder);
    if (finder.found)
        throw std::runtime_error("the versions file uses YAML anchors or aliases");
}

// A scalar as text. YAML is Unicode: bytes that are not UTF-8 would otherwise turn into
// replacement characters, and the version the engine uses would not be the one listed.
QString scalar_text(const std::string &scalar)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text
        = utf8.decode(QByteArrayView(scalar.data(), static_cast<qsizetype>(scalar.size())));
    if (utf8.hasError())
        throw std::runtime_error("the versions file is not UTF-8 text");
    return text;
}

// A component kind ("APPLICATION") is a name: a scalar with text, written plain or quoted. A key
// that is empty, null, a collection or carries a tag of its own ("!!str", "!!null", ...) names
// no kind, and a list under it could never be told apart from the one a reader expects.
QString component_kind(const YAML::Node &key, const std::string &section)
{
    // yaml-cpp gives a plain scalar the tag "?" and a quoted one (or one with the bare "!") "!".
    const bool untagged = key.Tag() == "?" || key.Tag() == "!";
    if (!key.IsScalar() || !untagged || key.Scalar().empty())
        throw std::runtime_error("section '" + section
                                 + "' has a key that is not a component name");
    return scalar_text(key.Scalar());
}

} // namespace

std::optional<std::vector<QString>> VersionSection::versions(const QString &key) const
{
    for (const auto &[name, list] : lists) {
        if (name == key)
            return list;
    }
    return std::nullopt;
}

VersionSection read_version_section(const std::string &document_text, TargetOs os)
{
    refuse_anchors_and_aliases(document_text);
    const YAML::Node document = YAML::Load(document_text);
    if (!document.IsDefined() || document.IsNull())
        throw std::runtime_error("No data found in the response");
    require_plain_data(document);
    if (!document.IsMap())
        throw std::runtime_error("the versions file is not a mapping");

    const std::string key = versions_file_key(os).toStdString();
    const YAML::Node section = document[key];
    if (!section.IsDefined() || section.IsNull())
        throw std::runtime_error("missing key '" + key + "'");
    if (!section.IsMap())
        throw std::runtime_error("section '" + key + "' is not a mapping");

    VersionSection result;
    for (const auto &member : section) {
        const QString kind = component_kind(member.first, key);
        std::vector<QString> versions;
        if (member.second.IsSequence()) {
            for (const auto &element : member.second) {
                if (!element.IsScalar())
                    throw std::runtime_error("a version is not a plain value");
                versions.push_back(scalar_text(element.Scalar()));
            }
        } else if (!member.second.IsNull()) {
            throw std::runtime_error("'" + kind.toStdString() + "' is not a list of versions");
        }
        result.lists.emplace_back(kind, std::move(versions));
    }
    return result;
}

} // namespace vesk
