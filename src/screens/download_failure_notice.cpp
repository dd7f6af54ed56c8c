/*
 * Turns the cause of a failed download into the Portuguese texts shown to the musician. The choice
 * rests on the cause alone, so whatever else a failure carries does not reach the screen from
 * here. A library that arrived but could not be recorded in the preferences has a notice of its
 * own, as no download failure exists in that case.
 */
#include "screens/download_failure_notice.h"

namespace velmora {

DownloadFailureNotice DownloadFailureNotice::forFailure(const DownloadFailure& failure) {
    using Cause = DownloadFailure::Cause;
    // There is no default case, so a compiler can warn when a new cause is left without a text.
    switch (failure.cause) {
        case Cause::noNetwork:
            return {QStringLiteral("Sem conexão com a internet."),
                    QStringLiteral("Verifique a rede e tente de novo.")};
        case Cause::serverUnreachable:
            return {QStringLiteral("O servidor dos sons não está acessível."),
                    QStringLiteral("Tente de novo em alguns minutos.")};
        // A wrong clock can make a valid certificate look expired or not yet valid, hence the
        // advice about date and time.
        case Cause::certificateRefused:
            return {QStringLiteral("A conexão segura com o servidor dos sons foi recusada."),
                    QStringLiteral("Confira a data e a hora do computador e tente de novo.")};
        case Cause::addressRejected:
            return {QStringLiteral("Os sons não foram encontrados no servidor."),
                    QStringLiteral("Tente de novo mais tarde ou atualize o Velmora.")};
        case Cause::serverFault:
            return {QStringLiteral("O servidor dos sons está com problemas."),
                    QStringLiteral("Tente de novo em alguns minutos.")};
        // Both causes leave the musician with an unfinished download, so they share one text.
        case Cause::interrupted:
        case Cause::cancelled:
            return {QStringLiteral("O download foi interrompido."),
                    QStringLiteral("Verifique a rede e tente de novo.")};
        case Cause::diskFull:
            return {QStringLiteral("Não há espaço livre no disco."),
                    QStringLiteral("Libere espaço e tente de novo.")};
        case Cause::diskUnwritable:
            return {QStringLiteral("Não foi possível gravar os sons no disco."),
                    QStringLiteral(
                        "Verifique a permissão de gravação da pasta dos sons e tente de novo.")};
        case Cause::damagedArchive:
            return {QStringLiteral("O arquivo de sons está danificado. Nada foi alterado."),
                    QStringLiteral("Tente de novo mais tarde.")};
        case Cause::localArchiveMissing:
            return {QStringLiteral("Os sons não estão instalados neste computador."),
                    QStringLiteral("Instale o pacote velmora-sounds e tente de novo.")};
    }
    // Reached only by a value outside the listed causes; it keeps the function returning a usable
    // notice.
    return {QStringLiteral("Não foi possível baixar os sons."), QStringLiteral("Tente de novo.")};
}

DownloadFailureNotice DownloadFailureNotice::forUnsavedPreference() {
    return {QStringLiteral("Os sons foram baixados, mas a configuração não pôde ser salva."),
            QStringLiteral("Verifique a permissão de gravação da configuração e tente de novo.")};
}

}  // namespace velmora
