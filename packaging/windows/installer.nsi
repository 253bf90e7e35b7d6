; Brivatag's installer for Windows: per user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Brivatag. That folder is also the program's data folder, and the user
; can write it, so the cached product list is kept there.
;
; Built by scripts/build-windows.sh:
;   makensis -DVERSION=<x.y> -DSOURCE=<program folder> -DOUTFILE=<setup.exe> installer.nsi
;
; Command line of the installer:
;   /S                     install silently (for mass deployment)
;   /CONFIGURL=<address>   write config_url.txt with the configuration service's base address
;                          (an empty value removes the file: the checkout then has no service,
;                          unless the build built an address in)
;   /D=<folder>            install elsewhere (must come last, without quotes)
; Installing over an earlier version ends the running program first; the store's files
; (lista.json, config_url.txt, config_cache.json, fotos\) are never touched, by the installer or
; by the uninstaller.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "FileFunc.nsh"

!ifndef VERSION
    !define VERSION "0.0"
!endif
!define APP "Brivatag"
!define EXE "brivatag.exe"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${APP}"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\PortugueseBR.nlf"
LangString ENDING ${LANG_ENGLISH} "Ending the running ${APP}"
LangString ENDING ${LANG_PORTUGUESEBR} "Encerrando o ${APP} em execução"
LangString STARTING ${LANG_ENGLISH} "Starting ${APP}"
LangString STARTING ${LANG_PORTUGUESEBR} "Iniciando o ${APP}"
LangString KEPT ${LANG_ENGLISH} "The store's files stay in $INSTDIR"
LangString KEPT ${LANG_PORTUGUESEBR} "Os arquivos da loja continuam em $INSTDIR"

Page instfiles
UninstPage instfiles

; Ends every running ${EXE} of this user (there is no other way to ask the program to stop: it
; has no window until a product is scanned), then waits until Windows has let go of the program's
; file, at most 10 s.
!macro END_PROGRAM un
Function ${un}EndProgram
    DetailPrint "$(ENDING)"
    nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM ${EXE}'
    Pop $0
    StrCpy $1 0
    wait:
        IfFileExists "$INSTDIR\${EXE}" 0 done
        ClearErrors
        Delete "$INSTDIR\${EXE}"
        IfErrors 0 done
        IntOp $1 $1 + 1
        IntCmp $1 40 done
        Sleep 250
        Goto wait
    done:
FunctionEnd
!macroend
!insertmacro END_PROGRAM ""
!insertmacro END_PROGRAM "un."

; What the program folder holds besides the store's files: the layout of dist\windows\brivatag,
; and what the program leaves there (the lock that keeps it to one process per data folder, and the
; cache's temporary file).
!macro REMOVE_PROGRAM_FILES
    Delete "$INSTDIR\${EXE}"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\config_cache.json.tmp"
    Delete "$INSTDIR\brivatag.lock"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\tls"
    RMDir /r "$INSTDIR\imageformats"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\fonts"
    RMDir /r "$INSTDIR\licenses"
!macroend

; The value of /CONFIGURL=, read from the command line by hand: NSIS's GetOptions takes the
; option's first character as its separator and would cut the address at its first "/".
; The value ends at the first blank outside quotes; quotes (and a backslash escaping one) are
; dropped, so /CONFIGURL="https://..." and "/CONFIGURL=https://..." give the same address.
; Result in $R0; $R1 is "1" when the option was given.
Function ReadConfigUrl
    StrCpy $R0 ""
    StrCpy $R1 "0"
    StrLen $2 $CMDLINE
    StrCpy $3 0
    find:
        IntCmp $3 $2 end 0 end
        StrCpy $4 $CMDLINE 11 $3
        StrCmp $4 "/CONFIGURL=" 0 next
        ; only at the start of an argument: after a blank, or after the quote that opens it
        StrCpy $6 0 ; inside quotes
        IntCmp $3 0 found
        IntOp $5 $3 - 1
        StrCpy $4 $CMDLINE 1 $5
        StrCmp $4 " " found
        StrCmp $4 "$\t" found
        StrCpy $6 1
        StrCmp $4 '"' found
    next:
        IntOp $3 $3 + 1
        Goto find
    found:
        StrCpy $R1 "1"
        IntOp $3 $3 + 11
    value:
        IntCmp $3 $2 end 0 end
        StrCpy $4 $CMDLINE 1 $3
        IntOp $3 $3 + 1
        StrCmp $4 '"' 0 escaped
        IntOp $6 1 - $6
        Goto value
    escaped:
        StrCmp $4 "\" 0 blank
        StrCpy $5 $CMDLINE 1 $3
        StrCmp $5 '"' value
    blank:
        IntCmp $6 1 keep
        StrCmp $4 " " end
        StrCmp $4 "$\t" end
    keep:
        StrCpy $R0 "$R0$4"
        Goto value
    end:
FunctionEnd

Section "${APP}"
    SetShellVarContext current
    Call EndProgram
    !insertmacro REMOVE_PROGRAM_FILES
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    Call ReadConfigUrl
    StrCmp $R1 "1" 0 url_done
    StrCmp $R0 "" 0 url_write
    Delete "$INSTDIR\config_url.txt"
    Goto url_done
    url_write:
        FileOpen $0 "$INSTDIR\config_url.txt" w
        FileWrite $0 "$R0$\r$\n"
        FileClose $0
    url_done:

    ; At every logon, and in the system's list of installed apps.
    WriteRegStr HKCU "${RUN_KEY}" "${APP}" '"$INSTDIR\${EXE}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; And now, so that the checkout is watched without a new logon.
    DetailPrint "$(STARTING)"
    Exec '"$INSTDIR\${EXE}"'
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Call un.EndProgram
    DeleteRegValue HKCU "${RUN_KEY}" "${APP}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    !insertmacro REMOVE_PROGRAM_FILES
    Delete "$INSTDIR\uninstall.exe"
    ; Removed only when empty: lista.json, config_url.txt, config_cache.json and fotos\ stay.
    RMDir "$INSTDIR"
    IfFileExists "$INSTDIR\*.*" 0 +2
        DetailPrint "$(KEPT)"
SectionEnd
