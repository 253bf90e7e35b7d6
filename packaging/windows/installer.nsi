; Brivatag's installer for Windows: per user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Brivatag. That folder is also the program's data folder (unless the
; user's BA_HOME names another), and the user can write it, so the cached product list is kept there.
;
; Built by scripts/build-windows.sh:
;   makensis -DVERSION=<x.y.z> -DSOURCE=<program folder> -DOUTFILE=<setup.exe> installer.nsi
;
; Command line of the installer:
;   /S                     install silently (for mass deployment)
;   /CONFIGURL=<address>   write config_url.txt with the configuration service's base address
;                          into the data folder (an empty value removes the file: the checkout
;                          then has no service, unless the build built an address in); one that
;                          does not begin with https:// or http:// is refused
;   /D=<folder>            install elsewhere (must come last, without quotes)
; The folder must be empty, hold an earlier install, or hold only the store's files (lista.json,
; config_url.txt, config_cache.json, fotos\); the store's files are never touched, by the installer
; or by the uninstaller. Installing over an earlier install ends the copy running from that folder
; (and no other), and a failed install puts the earlier one back and starts it again. An install
; that was cut short (killed, a power cut) is finished by the next logon, the next install or the
; uninstaller. Installing an older version over a newer one is allowed, and said in the log.
; Exit codes: 0 installed; 1 cancelled by the person; 2 the folder was refused; 3 the command line
; was refused; 4 something could not be written (nothing changed). The uninstaller: 0 removed;
; 2 no install record; 4 files left (named in the record).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

; The program's own icon (drawn by the build) for the installer and the uninstaller.
!ifdef ICON
    Icon "${ICON}"
    UninstallIcon "${ICON}"
!endif
; With a code-signing certificate (scripts/sign-windows.sh): the uninstaller is signed as soon as
; it is made, before it goes into the installer, and the installer once it is written.
!ifdef SIGN
    !uninstfinalize 'bash "${SIGN}" "%1"' = 0
    !finalize 'bash "${SIGN}" "%1"' = 0
!endif

!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "LogicLib.nsh"

!ifndef VERSION
    !define VERSION "0.0.0"
!endif
!define APP "Brivatag"
!define APP_LENGTH 8
!define EXE "brivatag.exe"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_ROOT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define RECORD "brivatag-installed.txt"
!define STAGE "brivatag-new.tmp"
!define BACKUP "brivatag-old.tmp"
!define FINISH "brivatag-finish.exe" ; finishes a swap that was cut short (registration.nsh)

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${APP}"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\PortugueseBR.nlf"

Page instfiles
UninstPage instfiles

; The install record of the program folder, made from it now.
!tempfile NEW_RECORD
!system 'sh ./record.sh "${SOURCE}" "${NEW_RECORD}"' = 0

Var FailCode ; the exit code of a failed install or uninstall
Var FailText ; and what it says
Var Touched  ; 1 once the install folder may have been changed

; Ends the install: .onInstFailed puts everything back and says why.
!macro FAIL code text
    StrCpy $FailCode ${code}
    StrCpy $FailText "${text}"
    Abort
!macroend

!include "running_program.nsh"
!include "command_line.nsh"
!include "install_folder.nsh"
!include "registration.nsh"

!macro REPORT un
; Says $R9 in the installer's window, on the standard output ($R8 = -11) or error (-12) of whoever
; started it, and for an error also in a message box (which a silent run does not show).
Function ${un}Report
    DetailPrint $R9
    Call ${un}SayToStream
    ${If} $R8 = -12
        MessageBox MB_OK|MB_ICONSTOP $R9 /SD IDOK
    ${EndIf}
FunctionEnd
!macroend
!insertmacro REPORT ""
!insertmacro REPORT "un."

; The new address goes into config_url.txt.new beside the old file, and replaces it only once the
; program files are in place.
Function StageConfigUrl
    ${If} $UrlGiven != 1
        Return
    ${EndIf}
    Call FindDataFolder
    ClearErrors
    CreateDirectory $DataDir
    ${If} $Url != ""
        FileOpen $0 "$DataDir\config_url.txt.new" w
        FileWrite $0 "$Url$\r$\n"
        FileClose $0
    ${EndIf}
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_WRITE_URL)"
    ${EndIf}
FunctionEnd

Function CommitConfigUrl
    ${If} $UrlGiven != 1
        Return
    ${EndIf}
    ${If} $Url == ""
        Delete "$DataDir\config_url.txt"
        ${If} ${FileExists} "$DataDir\config_url.txt"
            !insertmacro FAIL 4 "$(CANNOT_WRITE_URL)"
        ${EndIf}
        StrCpy $R9 "$(URL_REMOVED)"
    ${Else}
        ; MOVEFILE_REPLACE_EXISTING
        System::Call 'kernel32::MoveFileExW(w "$DataDir\config_url.txt.new", w "$DataDir\config_url.txt", i 1) i .r0'
        ${If} $0 = 0
            !insertmacro FAIL 4 "$(CANNOT_WRITE_URL)"
        ${EndIf}
        StrCpy $R9 "$(URL_WRITTEN)"
    ${EndIf}
    StrCpy $R8 -11
    Call Report
FunctionEnd

Section "${APP}"
    SetShellVarContext current
    InitPluginsDir
    StrCpy $Stage "$INSTDIR\${STAGE}"
    StrCpy $Backup "$INSTDIR\${BACKUP}"
    StrCpy $NewRecord "$PLUGINSDIR\new-record.txt"
    File "/oname=$NewRecord" "${NEW_RECORD}"
    Call CheckCommandLine
    ${If} ${Errors}
        !insertmacro FAIL 3 "$(LONG_COMMAND_LINE)"
    ${EndIf}
    Call ReadConfigUrl
    StrCpy $Url $R0
    StrCpy $UrlGiven $R1
    Call CheckConfigUrl
    ${If} ${Errors}
        !insertmacro FAIL 3 "$(BAD_URL)"
    ${EndIf}
    ; An earlier run cut short: what it was doing is finished first, so that the folder holds a
    ; whole install again.
    Call FinishPending
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_FINISH)"
    ${EndIf}
    Call CheckFolder

    StrCpy $Touched 1
    Call StageFiles
    Call StageConfigUrl
    Call EndProgram
    Call Register
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_REGISTER)"
    ${EndIf}
    Call SwapFiles
    Call CommitConfigUrl
    Call PointAtProgram
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_REGISTER)"
    ${EndIf}
    Call DropBackup

    ; And now, so that the checkout is watched without a new logon.
    DetailPrint "$(STARTING)"
    Exec '"$INSTDIR\${EXE}"'
SectionEnd

Function .onInstFailed
    ${If} $FailCode == ""
        ; the person chose to abort after a file could not be written
        StrCpy $FailCode 4
        StrCpy $FailText "$(CANNOT_WRITE)"
    ${EndIf}
    ${If} $Touched = 1
        Call PutBack
        Call UnRegister
        ${If} $DataDir != ""
            Delete "$DataDir\config_url.txt.new"
        ${EndIf}
        ${If} $Ended = 1
            DetailPrint "$(STARTING)"
            Exec '"$INSTDIR\${EXE}"'
        ${EndIf}
    ${EndIf}
    StrCpy $R9 $FailText
    StrCpy $R8 -12
    Call Report
    SetErrorLevel $FailCode
FunctionEnd

!include "uninstaller.nsh"
!include "messages.nsh"
!delfile "${NEW_RECORD}"
