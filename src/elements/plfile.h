// A file carried by the document, embedded or linked by path, that the
// generated site uses as a Flash movie, background music, a script or a
// plain download.
#pragma once

#include "model/plpanel.h"

namespace pl {

enum TFileUsage : std::uint8_t { fuPure, fuFlash, fuMusic, fuJavascript };
template <> const EnumInfo& enumInfo<TFileUsage>();

class TplFile final : public TplPanel {
public:
    static constexpr std::string_view ClassName = "TplFile";
    TplFile();
    std::string_view className() const override { return ClassName; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    // Stored relative to the document's folder when below it.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path);
    QString absoluteFileName() const;
    QString storedFileName() const;
    void setStoredFileName(const QString& stored);
    TFileUsage usage() const { return m_usage; }
    void setUsage(TFileUsage u) { m_usage = u; }
    bool loop() const { return m_loop; }
    void setLoop(bool v) { m_loop = v; }
    bool linked() const { return m_linked; }
    // After loading: linking drops the embedded bytes, embedding reads the file.
    void setLinked(bool v);

    // The file's bytes: the linked file's (false when it cannot be read) or the embedded ones.
    bool contents(QByteArray& bytes) const;
    qint64 fileSize() const;

    void AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) override;
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

private:
    QString m_fileName;
    QByteArray m_data;
    TFileUsage m_usage = fuPure;
    bool m_loop = false, m_linked = false;
};

} // namespace pl
