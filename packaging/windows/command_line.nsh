; The installer's command line: its length, /CONFIGURL=, and the data folder the address goes to.

Var DataDir  ; the folder the program keeps the store's files in
Var UrlGiven ; 1 when /CONFIGURL= was given
Var Url      ; its value

; The whole command line must fit in NSIS's strings (${NSIS_MAX_STRLEN} characters with the
; terminating zero): a longer one is cut, and a /CONFIGURL= or /D= at its end with it. Sets $0 to
; the command line's length and the error flag when it is too long.
Function CheckCommandLine
    System::Call 'kernel32::GetCommandLineW() p .r1'
    System::Call 'kernel32::lstrlenW(p r1) i .r0'
    ClearErrors
    ${If} $0 >= ${NSIS_MAX_STRLEN}
        SetErrors
    ${EndIf}
FunctionEnd

!macro FIND_DATA_FOLDER un
; The data folder, as the program started at logon will find it: BA_HOME from the user's
; environment variables, or else from the installer's own environment, or else the program folder.
Function ${un}FindDataFolder
    ReadRegStr $0 HKCU "Environment" "BA_HOME"
    ${If} $0 == ""
        ReadEnvStr $0 "BA_HOME"
    ${Else}
        ExpandEnvStrings $0 $0 ; a REG_EXPAND_SZ value such as %USERPROFILE%\Brivatag
    ${EndIf}
    ${If} $0 == ""
        StrCpy $DataDir $INSTDIR
    ${Else}
        StrCpy $DataDir $0
    ${EndIf}
FunctionEnd
!macroend
!insertmacro FIND_DATA_FOLDER ""
!insertmacro FIND_DATA_FOLDER "un."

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

; The program fetches only https:// and http:// addresses: anything else given to /CONFIGURL=
; ("config.example.com") would leave the checkout without its list, so it is refused. An empty
; value (remove the file) passes. Sets the error flag when refused. Uses $0.
Function CheckConfigUrl
    ClearErrors
    ${If} $UrlGiven != 1
    ${OrIf} $Url == ""
        Return
    ${EndIf}
    StrCpy $0 $Url 8 ; StrCmp ignores letter case, as URL schemes do
    ${If} $0 == "https://"
        Return
    ${EndIf}
    StrCpy $0 $Url 7
    ${If} $0 == "http://"
        Return
    ${EndIf}
    SetErrors
FunctionEnd
