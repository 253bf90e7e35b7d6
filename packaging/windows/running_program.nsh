; Ending the program that runs from the install folder, and only that one: a copy running from
; another folder belongs to another install and is left alone. The processes are found by the
; path of their program file (Toolhelp and QueryFullProcessImageNameW through NSIS's own System
; plugin: no other plugin, no PowerShell, and the same calls work under wine).

Var Ended ; 1 when a running copy was ended, so that a failed install starts it again

!macro SAME_FILE un
; $R1 = 1 when the paths $R2 and $R3 name the same file or folder: spelt alike (letter case
; aside), or with the same volume and file index, which also sees through other drive letters,
; short names and links. Uses $R0.
Function ${un}SameFile
    StrCpy $R1 1
    ${If} $R2 == $R3
        Return
    ${EndIf}
    StrCpy $R1 0
    Push $R2
    Call ${un}FileIdentity
    Pop $R0
    ${If} $R0 == ""
        Return
    ${EndIf}
    Push $R3
    Call ${un}FileIdentity
    Pop $R1
    ${If} $R1 == $R0
        StrCpy $R1 1
    ${Else}
        StrCpy $R1 0
    ${EndIf}
FunctionEnd

; Pops a path and pushes "<volume>:<index high>:<index low>", or "" when it cannot be opened.
Function ${un}FileIdentity
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    ; no access asked, any sharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS (folders too)
    System::Call 'kernel32::CreateFileW(w r0, i 0, i 7, p 0, i 3, i 0x02000000, p 0) p .r1'
    StrCpy $0 ""
    ${If} $1 <> -1
        System::Alloc 52 ; BY_HANDLE_FILE_INFORMATION
        Pop $2
        System::Call 'kernel32::GetFileInformationByHandle(p r1, p r2) i .r3'
        ${If} $3 <> 0
            System::Call '*$2(i, i, i, i, i, i, i, i .r3, i, i, i, i .r4, i .r0)'
            StrCpy $0 "$3:$4:$0"
        ${EndIf}
        System::Free $2
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd
!macroend
!insertmacro SAME_FILE ""
!insertmacro SAME_FILE "un."

!macro END_PROGRAM un
; Ends every process whose program file is $INSTDIR\${EXE}, each waited for at most 10 s.
; Uses $0-$7, $R0-$R3.
Function ${un}EndProgram
    ${IfNot} ${FileExists} "$INSTDIR\${EXE}"
        Return ; no program file here: nothing runs from this folder
    ${EndIf}
    StrCpy $R3 "$INSTDIR\${EXE}"
    System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0' ; TH32CS_SNAPPROCESS
    ${If} $0 = -1
        Return
    ${EndIf}
    ; PROCESSENTRY32W of a 64-bit process: 568 bytes, the id at byte 8, the file name at byte 44.
    System::Alloc 568
    Pop $1
    System::Call '*$1(i 568)'
    System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
    ${DoWhile} $2 <> 0
        System::Call '*$1(i, i, i .r3, i, i, i, i, i, i, i, i, &w260 .r4)'
        ${If} $4 == "${EXE}"
            ; PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE
            System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i r3) p .r5'
            ${If} $5 <> 0
                System::Call 'kernel32::QueryFullProcessImageNameW(p r5, i 0, w .r6, *i ${NSIS_MAX_STRLEN}) i .r7'
                StrCpy $R1 0
                ${If} $7 <> 0
                    StrCpy $R2 $6
                    Call ${un}SameFile
                ${EndIf}
                ${If} $R1 = 1
                    DetailPrint "$(ENDING)"
                    System::Call 'kernel32::TerminateProcess(p r5, i 1)'
                    System::Call 'kernel32::WaitForSingleObject(p r5, i 10000)'
                    StrCpy $Ended 1
                ${EndIf}
                System::Call 'kernel32::CloseHandle(p r5)'
            ${EndIf}
        ${EndIf}
        System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
    ${Loop}
    System::Free $1
    System::Call 'kernel32::CloseHandle(p r0)'
FunctionEnd
!macroend
!insertmacro END_PROGRAM ""
!insertmacro END_PROGRAM "un."

; Writes $R9 and a line break to the installer's standard error (STD_ERROR_HANDLE, -12) or
; output (-11), as chosen by $R8, when whoever started it gave it one: a silent install run from a
; script leaves its messages there. UTF-8. Uses $0-$3.
!macro SAY_TO_STREAM un
Function ${un}SayToStream
    System::Call 'kernel32::GetStdHandle(i R8) p .r0'
    ${If} $0 = 0
    ${OrIf} $0 = -1
        Return
    ${EndIf}
    StrCpy $1 "${APP} setup: $R9$\r$\n"
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r1, i -1, p 0, i 0, p 0, p 0) i .r2'
    ${If} $2 = 0
        Return
    ${EndIf}
    System::Alloc $2
    Pop $3
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r1, i -1, p r3, i r2, p 0, p 0)'
    IntOp $2 $2 - 1 ; without the terminating zero
    System::Call 'kernel32::WriteFile(p r0, p r3, i r2, *i .r1, p 0)'
    System::Free $3
FunctionEnd
!macroend
!insertmacro SAY_TO_STREAM ""
!insertmacro SAY_TO_STREAM "un."
